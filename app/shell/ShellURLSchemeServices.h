// What kx4: addresses reach in the program: the registry's help viewer,
// support request and log windows (the support e-mail when no support window
// is registered), and the hand-back of a helper run. An address for a window
// nobody registered logs a line and does nothing.
#pragma once

#include "app/shell/AppURLScheme.h"

class ShellURLSchemeServices : public AppURLSchemeServices {
public:
    void showHelpPage(const QString& page) override;
    void openSupportRequest() override;
    void appendToLogWindow(const QString& title, const QString& text) override;
    bool continueProcessingFromHelper(const URLValueTable& values, QString& errorText, bool fromHelperRun) override;
    HandBackPlan handBackPlan(const URLValueTable& values) override;
};
