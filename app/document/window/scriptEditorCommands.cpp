// The menu commands the window answers: their bodies are the menus part's
// (documentMenus); the window's members stay the commands the bar binds and
// a subclass may replace.
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/window/documentMenus.h"

bool scriptEditorV4RG2::FileClose()
{
    // The closing path asks what it must (busy work, unsaved changes).
    Close();
    return true;
}

bool scriptEditorV4RG2::FileSave()
{
    performSave(false);
    return true;
}

bool scriptEditorV4RG2::FileSaveAs()
{
    performSave(true);
    return true;
}

bool scriptEditorV4RG2::EditEditInfoplist()
{
    return m_menus->EditEditInfoplist();
}

bool scriptEditorV4RG2::EditEditEntitlements()
{
    return m_menus->EditEditEntitlements();
}

bool scriptEditorV4RG2::EditEditinheritedentitlements()
{
    return m_menus->EditEditinheritedentitlements();
}

bool scriptEditorV4RG2::EditDebuggingEntitlements()
{
    return m_menus->EditDebuggingEntitlements();
}

bool scriptEditorV4RG2::FileShowinFinder()
{
    return m_menus->FileShowinFinder();
}

bool scriptEditorV4RG2::EditAdvancedOptions()
{
    return m_menus->EditAdvancedOptions();
}

bool scriptEditorV4RG2::HelpContactTarnwellforsupportorFeedback()
{
    return m_menus->HelpContactTarnwellforsupportorFeedback();
}

bool scriptEditorV4RG2::EditDumpHalvaneLightDatabase()
{
    return m_menus->EditDumpHalvaneLightDatabase();
}

bool scriptEditorV4RG2::FileWrapApplication()
{
    return m_menus->FileWrapApplication();
}

bool scriptEditorV4RG2::ViewNotarizationHistory()
{
    return m_menus->ViewNotarizationHistory();
}
