#include "app/document/window/documentPageStack.h"

#include "app/document/pagebuild/documentPageBuilder.h"
#include "app/document/window/scriptEditorV4RG2.h"

#include "shared/document/kestrixDocument.h"

documentPageStack::documentPageStack(scriptEditorV4RG2& window)
    : m_window(window), m_builder(std::make_unique<documentPageBuilder>(*this))
{
}

documentPageStack::~documentPageStack() = default;

TWStackView& documentPageStack::mainArea()
{
    return m_window.mainArea();
}

kx::ui::PagePanel& documentPageStack::PagePanel1()
{
    return m_window.PagePanel1();
}

kx::ui::Control& documentPageStack::partialToolbar()
{
    return m_window.partialToolbar();
}

kx::ui::ListBox& documentPageStack::pageSelector()
{
    return m_window.pageSelector();
}

std::shared_ptr<kestrixDocument> documentPageStack::document() const
{
    return m_window.document();
}

bool documentPageStack::showCoreOptions() const
{
    const std::shared_ptr<kestrixDocument> document = m_window.document();
    return document && document->infoPlist() && document->infoPlist()->hasKey(QStringLiteral("CFBundleIdentifier"));
}

void documentPageStack::setBuilder(std::unique_ptr<documentPageBuilder> builder)
{
    m_builder = std::move(builder);
}
