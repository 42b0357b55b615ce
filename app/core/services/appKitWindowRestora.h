// The program's window restoration: windows without a file are made again
// from their class identifier through a table that the window classes fill
// (the document window registers its identifier at start-up).
#pragma once

#include "app/core/services/TWWindowRestoration.h"

class appKitWindowRestora : public TWWindowRestoration {
public:
    using WindowFactory = std::function<std::shared_ptr<kx::ui::Window>()>;

    // Creating one performs the launch run.
    appKitWindowRestora();

    // Makes windows of that class identifier (compared exactly); an empty
    // factory removes it.
    static void registerWindowClass(const QString& classIdentifier, WindowFactory factory);

    // A new window for the identifier, or none.
    static std::shared_ptr<kx::ui::Window> windowByClassIdentifier(const QString& classIdentifier);
};
