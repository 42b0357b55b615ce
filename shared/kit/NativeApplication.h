// The process's application object (NSApplication sharedApplication). The
// console program's answers no appearance selector; the GUI's bridge registers
// the selectors its application answers.
#pragma once

#include "platform/foundation/Object.h"

#include <QSet>
#include <QString>

namespace AppKit {

class Application : public kx::ns::Object {
public:
    static Application* sharedApplication();
    static const kx::ns::Class* objectClass();

    bool respondsToSelector(const QString& selector) const { return m_selectors.contains(selector); }
    void addSelector(const QString& selector) { m_selectors.insert(selector); }

    QString description() const override { return QStringLiteral("<NSApplication>"); }

private:
    Application();
    QSet<QString> m_selectors;
};

} // namespace AppKit
