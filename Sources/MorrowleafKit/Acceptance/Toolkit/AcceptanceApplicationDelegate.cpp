#include "Acceptance/Toolkit/AcceptanceApplicationDelegate.h"

namespace {

AcceptanceApplicationDelegate*& registeredDelegate() {
    static AcceptanceApplicationDelegate* delegate = nullptr;
    return delegate;
}

} // namespace

AcceptanceApplicationDelegate* AcceptanceApplicationDelegate::registered() {
    return registeredDelegate();
}

AcceptanceApplicationDelegate::Registration::Registration(AcceptanceApplicationDelegate& delegate)
    : m_previous(registeredDelegate()) {
    registeredDelegate() = &delegate;
}

AcceptanceApplicationDelegate::Registration::~Registration() {
    registeredDelegate() = m_previous;
}
