// The popup that chooses which installed copy's helper the shared link
// /Users/Shared/kxhelper points at: "Automatic" (the running copy's helper,
// an unlocked link that start-ups keep refreshing) or one listed copy (a
// locked link that start-ups leave alone while its target exists). A link
// that leads outside every listed copy gets a row of its own, so that it can
// be kept. The rows are built once, when the popup opens.
//
// The lock flag of the link itself is the agreement with start-up; removing
// the old link removes the link, never the helper it points at.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class helperSelectorMenu : public kx::ui::PopupMenu {
public:
    static inline const QString kAutomaticTooltip =
        QStringLiteral("Kestrix will use the helper that is included with this version.");
    static inline const QString kListingFailed = QStringLiteral("Unable to find any Kestrixs ");
    static inline const QString kLocation = QStringLiteral("helperSelectorMenu.Change");

    // The installed copies by bundle identifier; a failure's description
    // when they cannot be listed. Tests replace it (empty: the workspace's).
    using CopyLister = std::function<QStringList(const QString& bundleIdentifier, QString& failure)>;
    static void setCopyLister(CopyLister lister);

    helperSelectorMenu();

    bool updatingList = false;

    // The link, never resolved: <root>/Users/Shared/kxhelper.
    static kx::FileItem link();
    // The running copy's own helper, from its executable.
    static QString ownHelperPath();
    // The LC_SOURCE_VERSION of a Mach-O executable; "Not Found" for no file
    // or a missing one, empty when otool fails or the file records none.
    static QString executableVersion(const kx::FileItem& file);

    void Event_Open() override;
    void Event_Change() override;

private:
    void fillRows();
    void pointLink();
};
