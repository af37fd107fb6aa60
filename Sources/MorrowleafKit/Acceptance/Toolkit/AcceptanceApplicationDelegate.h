#pragma once

class QWidget;

// What the acceptance run needs of the program's application delegate, which lives above it in the program: the
// main window the delegate captured after launch, and the reopen handler the system calls when the person asks for
// the application again. The program registers its delegate for its whole run; tests register stand-ins. A step that
// needs the delegate while none is registered fails as it would for a missing window or menu action. Main thread
// only.
class AcceptanceApplicationDelegate {
public:
    virtual ~AcceptanceApplicationDelegate() = default;

    // The window captured after launch; null before it has been captured.
    virtual QWidget* mainWindow() const = 0;
    // As for a reopen request: brings the captured window back, de-minimised, active and in front.
    virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) = 0;

    // The registered delegate; null when none is.
    static AcceptanceApplicationDelegate* registered();

    // Registers a delegate for its own lifetime and takes it back afterwards (restoring the one before).
    class Registration {
    public:
        explicit Registration(AcceptanceApplicationDelegate& delegate);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        AcceptanceApplicationDelegate* m_previous;
    };
};
