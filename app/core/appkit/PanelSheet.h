// How every file-panel wrapper shows its native panel as a sheet and hands the
// answer to its callback: the panel waits in its class's waiting area (which
// keeps it alive) until the sheet ends; the completion reaches the panel only
// while it lives; an answer queued by the panel goes out in a delivery run
// later, first answered first. Each answer leaves the queue before its
// callback runs, so a callback that throws is never called again and holds
// back nothing: another run is scheduled at once for the answers behind it,
// and the error goes on to the application's handling of uncaught errors.
#pragma once

#include "platform/core/CallLater.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/interaction/NativeSavePanel.h"

#include <QList>

#include <cstdint>
#include <memory>

namespace PanelSheet {

// The delay between an OK answer and the delivery run that hands it out.
inline constexpr int kDeliveryDelayMs = 2;

// Shows the native panel `handle` as a sheet on the window; its end calls the
// panel's completionHandler(response) while the panel lives.
template <typename Panel>
void begin(const std::shared_ptr<Panel>& panel, kx::ns::Object* handle, std::int64_t window)
{
    Panel::waitingArea().append(panel);
    std::weak_ptr<Panel> weak = panel;
    const kx::ui::ModalCompletion block = [weak](qint64 response) {
        // Held for the length of the call: leaving the waiting area may end the panel.
        if (std::shared_ptr<Panel> held = weak.lock())
            held->completionHandler(response);
    };
    kx::ns::sendMessage(handle, "beginSheetModalForWindow:completionHandler:",
                        {kx::ns::handleValue(static_cast<kx::ns::Handle>(window)), QVariant::fromValue(block)});
}

// The sheet has ended: the panel no longer keeps itself alive.
template <typename Panel>
void end(const std::shared_ptr<Panel>& panel)
{
    QList<std::shared_ptr<Panel>>& waiting = Panel::waitingArea();
    for (qsizetype i = waiting.size() - 1; i >= 0; --i) {
        if (waiting[i] == panel)
            waiting.removeAt(i);
    }
}

// Queues an answer; a delivery run follows.
template <typename Panel>
void queue(typename Panel::Response response)
{
    Panel::responses().append(std::move(response));
    kx::callLater(kDeliveryDelayMs, &Panel::distributeResponses);
}

// Hands out every queued answer through `deliver(response)`.
template <typename Panel, typename Deliver>
void distribute(Deliver deliver)
{
    QList<typename Panel::Response>& answers = Panel::responses();
    while (!answers.isEmpty()) {
        typename Panel::Response entry = answers.takeFirst();
        try {
            deliver(entry);
        } catch (...) {
            if (!answers.isEmpty())
                kx::callLater(0, &Panel::distributeResponses);
            throw;
        }
    }
}

} // namespace PanelSheet
