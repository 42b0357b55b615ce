// The base of the option views placed into save panels: it knows its panel
// (weakly), is given back to its previous superview when the panel goes, is
// locked once the user has answered, and lets a subclass exchange its
// settings as a dictionary or a JSON item through its events.
#pragma once

#include "platform/core/Dictionary.h"
#include "platform/core/JSONItem.h"
#include "platform/foundation/Class.h"
#include "platform/ui/controls/ContainerControl.h"

#include <QPointer>

#include <memory>

class NSSavePanel2019;

class NSSavePanelAccessoryView : public kx::ui::ContainerControl {
public:
    NSSavePanelAccessoryView();

    // The panel while it exists, else none.
    std::shared_ptr<NSSavePanel2019> panel() const { return m_mpanel.lock(); }
    // Keeps a new weak reference to the panel, then raises attachedToPanel.
    void setPanel(const std::shared_ptr<NSSavePanel2019>& panel);

    // Through dataGet / dataSet; an empty dictionary when no subclass fills one.
    kx::Dictionary dictionaryValue();
    void setDictionaryValue(const kx::Dictionary& value);
    // Through dataGetAsJSONItem / dataSetFromJSONItem; none when not handled.
    kx::JSONItem JSONItemValue();
    void setJSONItemValue(const kx::JSONItem& value);

    // Disables the view and its controls; `caller` names who asked.
    virtual void lockView(const QString& caller);

    // The superview of the native view before it went into the panel.
    kx::ns::Handle previousSuperView() const { return m_previousSuperView; }
    void setPreviousSuperView(kx::ns::Handle view) { m_previousSuperView = view; }
    // The widget behind that superview, for giving the view back.
    QWidget* previousParentWidget() const { return m_previousParent.data(); }
    void setPreviousParentWidget(QWidget* parent) { m_previousParent = parent; }

    kx::ui::Event<void(NSSavePanelAccessoryView&, const kx::Dictionary& data)> dataSet{this, "dataSet"};
    // The dictionary by reference: fill it, or replace it.
    kx::ui::Event<void(NSSavePanelAccessoryView&, kx::Dictionary& data)> dataGet{this, "dataGet"};
    kx::ui::Event<void(NSSavePanelAccessoryView&)> attachedToPanel{this, "attachedToPanel"};
    kx::ui::Event<void(NSSavePanelAccessoryView&, const kx::JSONItem& item)> dataSetFromJSONItem{this, "dataSetFromJSONItem"};
    kx::ui::Event<kx::JSONItem(NSSavePanelAccessoryView&)> dataGetAsJSONItem{this, "dataGetAsJSONItem"};

    virtual void Event_dataSet(const kx::Dictionary& data) { dataSet.raise(*this, data); }
    virtual void Event_dataGet(kx::Dictionary& data) { dataGet.raise(*this, data); }
    virtual void Event_attachedToPanel() { attachedToPanel.raise(*this); }
    virtual void Event_dataSetFromJSONItem(const kx::JSONItem& item) { dataSetFromJSONItem.raise(*this, item); }
    virtual kx::JSONItem Event_dataGetAsJSONItem() { return dataGetAsJSONItem.raise(*this); }

private:
    std::weak_ptr<NSSavePanel2019> m_mpanel;
    kx::ns::Handle m_previousSuperView = 0;
    QPointer<QWidget> m_previousParent;
};
