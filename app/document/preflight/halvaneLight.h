// The bundle inventory reader of a document window: it reads the listing of
// an application bundle into its inventory and raises startedRead when a read
// starts and completedRead once the listing is processed. The window counts a
// running read as background work.
#pragma once

#include "platform/ui/controls/Control.h"

#include "platform/core/FileItem.h"

#include <QString>

class halvaneLight : public kx::ui::NonVisualControl {
public:
    halvaneLight() = default;

    // The reader's design: asynchronous, without a time-out or arguments.
    bool asynchronous = true;
    int timeOut = 0;
    QString arguments;
    QString rootPath;

    kx::ui::Event<void(halvaneLight&)> startedRead{this, "startedRead"};
    kx::ui::Event<void(halvaneLight&)> completedRead{this, "completedRead"};

    virtual void Event_startedRead() { startedRead.raise(*this); }
    virtual void Event_completedRead() { completedRead.raise(*this); }

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<halvaneLight>(); }
};
