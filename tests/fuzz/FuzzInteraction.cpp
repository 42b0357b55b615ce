// The installation point of the interaction service without its widget
// default: a target that has installed none gets one that cancels everything.
#include "tests/fuzz/FuzzInteraction.h"

#include <QMimeData>

namespace kx::ui {

namespace {

std::shared_ptr<Interaction>& installed()
{
    static std::shared_ptr<Interaction> service;
    return service;
}

} // namespace

std::shared_ptr<Interaction> Interaction::current()
{
    if (!installed())
        installed() = std::make_shared<kxfuzz::FuzzInteraction>();
    return installed();
}

void Interaction::install(std::shared_ptr<Interaction> service)
{
    installed() = std::move(service);
}

AuthorizationResult Interaction::requestAuthorization(const QString&, QWidget*)
{
    return {};
}

} // namespace kx::ui

namespace kxfuzz {

std::shared_ptr<FuzzInteraction> FuzzInteraction::install()
{
    auto service = std::make_shared<FuzzInteraction>();
    kx::ui::Interaction::install(service);
    return service;
}

kx::MessageDialog::Button FuzzInteraction::showMessageDialog(const kx::MessageDialog&, QWidget*)
{
    return kx::MessageDialog::Button::None;
}

kx::ui::AlertResult FuzzInteraction::runAlert(const kx::ui::Alert&, QWidget*)
{
    ++alertsAsked;
    return {alertResponse, false};
}

// The begin… forms never answer: their answer may not come inside the call,
// and a fuzz input runs no event loop.
void FuzzInteraction::beginAlert(const kx::ui::Alert&, QWidget*, AlertCompletion)
{
    ++alertsAsked;
}

kx::ui::PanelResult FuzzInteraction::runOpenPanel(const kx::ui::OpenPanel&, QWidget*)
{
    return {};
}

void FuzzInteraction::beginOpenPanel(const kx::ui::OpenPanel&, QWidget*, PanelCompletion)
{
}

kx::ui::PanelResult FuzzInteraction::runSavePanel(const kx::ui::SavePanel&, QWidget*)
{
    return {};
}

void FuzzInteraction::beginSavePanel(const kx::ui::SavePanel&, QWidget*, PanelCompletion)
{
}

Qt::DropAction FuzzInteraction::startDrag(QWidget*, QMimeData* data, Qt::DropActions, Qt::DropAction, const QPixmap&,
                                          QPoint)
{
    delete data;
    return Qt::IgnoreAction;
}

} // namespace kxfuzz
