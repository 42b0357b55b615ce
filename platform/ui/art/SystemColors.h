// The named system colours, light and dark, with the accent colour and the
// increased-contrast variants worked in, and the Qt palette made of them.
// The values are this program's own choice: readable on both appearances,
// close enough to what users of the emulated system expect to see.
#pragma once

#include "platform/core/Color.h"

#include <QList>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

namespace kx::ui {

class SystemColors {
public:
    struct Look {
        bool dark = false;
        std::optional<int> accent;
        bool increaseContrast = false;
    };

    // A single colour by its selector name; none for an unknown name.
    static std::optional<kx::Color> color(const QString& name, const Look& look);
    // The framework's colours by name ("TextColor", "HighlightColor", …).
    static std::optional<kx::Color> frameworkColor(const QString& name, const Look& look);
    // The two alternating row colours; empty for other names.
    static QList<kx::Color> colors(const QString& name, const Look& look);
    static QStringList names();
    static kx::Color accent(std::optional<int> number, bool dark);
    static QPalette palette(const Look& look);
};

} // namespace kx::ui
