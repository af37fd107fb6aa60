#pragma once

#include <QAccessible>

// An interface whose role() answers Qt's platform bridge in what Linux screen readers speak (a choice's chosen state
// only on a radio button, check box or toggle button; a notice as it appears only on a notification), while the
// element states another role in this layer's names (AccessibilityNames.h). This process's walk reads the stated one.
class AccessibilityStatedRole {
public:
    virtual ~AccessibilityStatedRole() = default;
    virtual QAccessible::Role statedRole() const = 0;
};
