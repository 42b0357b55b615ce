#include "app/core/appkit/NSSavePanelAccessoryView.h"

#include "app/core/appkit/NSSavePanel2019.h"

#include "platform/core/RuntimeException.h"

NSSavePanelAccessoryView::NSSavePanelAccessoryView() = default;

void NSSavePanelAccessoryView::setPanel(const std::shared_ptr<NSSavePanel2019>& panel)
{
    m_mpanel = panel;
    Event_attachedToPanel();
}

kx::Dictionary NSSavePanelAccessoryView::dictionaryValue()
{
    kx::Dictionary data;
    // A subclass implements it by overriding the event or handling its slot.
    Event_dataGet(data);
    if (data.isNull())
        throw kx::NilObjectException(QStringLiteral("NSSavePanelAccessoryView.dictionaryValue: dataGet left no dictionary"));
    return data;
}

void NSSavePanelAccessoryView::setDictionaryValue(const kx::Dictionary& value)
{
    Event_dataSet(value);
}

kx::JSONItem NSSavePanelAccessoryView::JSONItemValue()
{
    // Unhandled, the event would answer a new empty item; the value is none then.
    // A subclass that overrides the event seals its slot, so it counts as handled.
    if (!dataGetAsJSONItem.isImplemented())
        return kx::JSONItem(nullptr);
    return Event_dataGetAsJSONItem();
}

void NSSavePanelAccessoryView::setJSONItemValue(const kx::JSONItem& value)
{
    Event_dataSetFromJSONItem(value);
}

void NSSavePanelAccessoryView::lockView(const QString&)
{
    for (kx::ui::Control* control : controls())
        control->setEnabled(false);
    setEnabled(false);
}
