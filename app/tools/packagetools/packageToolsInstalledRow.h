// One installed copy of the package's application on the package tools
// window's Test page: its icon, display name, folder, version and build with
// the bundle's creation date, and a short verdict on its code signature. A
// reveal button and a contextual menu (reveal, move to the Trash). The row
// holds no list logic: it is filled from one item, and again when asked.
//
// An item that is gone (or none) empties the labels and the icon until the
// window's query removes the row.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include "platform/core/FileItem.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class TWPushButton;

namespace kx::ui {
class ImageWell;
class Label;
} // namespace kx::ui

class packageToolsInstalledRow : public TWStackViewItem {
public:
    packageToolsInstalledRow();
    ~packageToolsInstalledRow() override;

    const std::optional<kx::FileItem>& file() const { return mfile; }
    void file(const kx::FileItem& item);
    // Reads the bundle from disk anew.
    void update();

    std::int64_t spotlightHandle = 0;

    // The verdict on a copy's signature (the table's rules, in order).
    static QString signingVerdict(const kx::FileItem& bundle);

    TWPushButton& showInFinder() const { return *mshowInFinder; }
    kx::ui::ImageWell& fileIcon() const { return *mfileIcon; }
    kx::ui::Label& appname() const { return *mappname; }
    kx::ui::Label& filePath() const { return *mfilePath; }
    kx::ui::Label& appVersion() const { return *mappVersion; }
    kx::ui::Label& appSignature() const { return *mappSignature; }

    void showInFinder_Action();
    bool Event_MouseDown(int x, int y) override;
    void Event_updateColors() override;

private:
    void setIconImage();

    std::optional<kx::FileItem> mfile;
    TWPushButton* mshowInFinder = nullptr;
    kx::ui::ImageWell* mfileIcon = nullptr;
    kx::ui::Label* mappname = nullptr;
    kx::ui::Label* mfilePath = nullptr;
    kx::ui::Label* mappVersion = nullptr;
    kx::ui::Label* mappSignature = nullptr;
};
