#pragma once
// Drives a modal dialog from a helper thread so that a test calling a blocking dialog function
// never hangs: the helper waits (bounded) for a dialog on the test's thread, hands it to the
// test's action (which reads it and presses a button), and closes it with IDCANCEL if it is
// still open afterwards.
//
//     TestSupport::ModalDialogDriver driver([](HWND dialog) { PressButton(dialog, IDOK); });
//     int result = ShowMessageBox(nullptr, L"text", 1);
//     driver.Join();
//     EXPECT_TRUE(driver.Found());

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace TestSupport {

class ModalDialogDriver {
public:
    // Starts watching the calling thread for a visible dialog (window class "#32770").
    explicit ModalDialogDriver(std::function<void(HWND dialog)> action, DWORD timeoutMs = 10000);
    ~ModalDialogDriver();
    ModalDialogDriver(const ModalDialogDriver&) = delete;
    ModalDialogDriver& operator=(const ModalDialogDriver&) = delete;

    void Join();
    bool Found() const { return m_found; }

private:
    void Run(std::function<void(HWND)> action, DWORD timeoutMs);

    DWORD m_threadId;
    std::atomic<bool> m_found{false};
    std::thread m_thread;
};

// The first visible dialog of a thread, or null.
HWND FindThreadDialog(DWORD threadId);
// Presses a visible, enabled button of the dialog: the dialog gets the command a click sends.
// False when there is no such button.
bool PressButton(HWND dialog, int id);
std::wstring WindowText(HWND window);

} // namespace TestSupport
