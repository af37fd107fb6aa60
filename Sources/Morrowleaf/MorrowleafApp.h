#pragma once

// The program: English platform text, the configuration and the one runtime, the single main window with the root
// view, and the delegate that keeps that window. A start-up failure writes "Unable to start Quillory: " and the
// error's description to standard error and ends with a non-zero status before any window.
namespace MorrowleafApp {

int main(int argc, char** argv);

} // namespace MorrowleafApp
