// The two group pages (application groups, keychain access groups): one
// string-array list of group identifiers bound to the document's
// entitlements under the page's key, and an add button in the header row
// that starts a new entry with the signing team's token, "$(certTeamID).",
// left unresolved. The pages differ only in their texts, icon and key
// (accessGroupsPage::Kind); the page itself writes nothing: the list edits
// the entitlements and the page marks the document after each change.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include "app/pages/rows/stringListHandlers.h"

#include <QString>

#include <functional>
#include <memory>

class NSArrayStringListForAqua;
class TWGroupBox;

namespace kx::ns {
class Object;
}

namespace kx::ui {
class PushButton;
}

class accessGroupsPage : public controlsHolder {
public:
    struct Kind {
        QString title;
        QString identifier;
        std::function<kx::ns::Object*()> icon;
        QString key;
        QString displayName;
    };

    // The text a new entry starts with.
    static QString newEntryText() { return QStringLiteral("$(certTeamID)."); }
    // The system's add image, as a template, on a captionless button.
    static void showAddImage(kx::ui::PushButton& button);

    // ---- controls ----
    kx::ui::PushButton* groupAddButton() const { return mgroupAddButton; }
    TWGroupBox* appGroups() const { return mappGroups; }
    NSArrayStringListForAqua* accessGroupList() const { return maccessGroupList; }
    stringListHandlers& accessGroupListHandlers() const { return *m_handlers; }

    // ---- handlers ----
    // Unguarded, and no duplicate check: every click adds one more entry.
    virtual void groupAddButton_Action();

    void Event_displayData(const std::shared_ptr<kestrixDocument>& document) override;
    void Event_collapsedChanged(bool collapsed) override;

protected:
    explicit accessGroupsPage(const Kind& kind);

private:
    kx::ui::PushButton* mgroupAddButton = nullptr;
    TWGroupBox* mappGroups = nullptr;
    NSArrayStringListForAqua* maccessGroupList = nullptr;
    std::unique_ptr<stringListHandlers> m_handlers;
};
