/*
 * Computes the pull-down's captions, tags and enabled rows from a plain input, touching no menu
 * item. The pack caption comes first because the wrap caption is built from it.
 */
#include "app/document/window/processMenuState.h"

#include "shared/kit/BitMasks.h"

namespace processMenu {

processMenuState compute(const processMenuInput& in)
{
    processMenuState out;
    // The pack caption and whether packing leads to a submission.
    QString packText = QStringLiteral("Pack");
    bool submits = false;
    const bool autoSubmit = Tarnkit::hasBitSet(in.autoSubmit, in.channel);
    if (in.channel == 1 && autoSubmit) {
        if (Tarnkit::hasBitSet(in.hardenRuntime, in.channel)) {
            packText = QStringLiteral("Pack & Notarize");
            submits = true;
        } else {
            packText = QStringLiteral("Pack") + QStringLiteral(" only, requires \"Hardened\" to Notarize.");
        }
    } else if (in.channel == 2 && autoSubmit) {
        packText = QStringLiteral("Pack & Send to Apple");
        submits = true;
    }

    if (in.hasSource) {
        const QString wrapWord = in.sourceSigned ? QStringLiteral("Re-Wrap") : QStringLiteral("Wrap");
        if (in.option) {
            out.wrapCaption = wrapWord + QStringLiteral(" only");
            out.wrapTag = QStringLiteral("wrapOnly");
        } else {
            // The comma avoids a second "&": a signed source on channel 2 with autoSubmit set
            // gives "Re-Wrap, Pack & Send to Apple", and without it "Re-Wrap & Pack".
            out.wrapCaption = in.autoPackDisabled
                                  ? wrapWord
                                  : wrapWord + (submits ? QStringLiteral(", ") : QStringLiteral(" & ")) + packText;
            out.wrapTag = QStringLiteral("wrap");
        }
    }
    out.packCaption = packText;
    out.enabled[log] = true;
    // The captions are complete by now, so a busy window still gets them, with the log as its only
    // enabled row.
    if (in.busy)
        return out;
    out.enabled[choose] = true;
    if (in.hasSource) {
        out.enabled[check] = true;
        out.enabled[wrap] = true;
        // Packing needs a signed source or an application wrapped earlier; with neither, the row
        // stays disabled and has no tag.
        if (in.sourceSigned) {
            out.enabled[pack] = true;
            out.packTag = QStringLiteral("pack");
        } else if (in.hasWrappedApplication) {
            out.enabled[pack] = true;
            out.packTag = QStringLiteral("repack");
        }
    }
    return out;
}

} // namespace processMenu
