// The completion block of a sheet, a panel's or an alert's: it is handed the
// modal response (ModalResponse). One declaration for both, as Qt's metatype
// of a type may be declared only once in a program's sources.
#pragma once

#include <QMetaType>

#include <functional>

namespace kx::ui {

using ModalCompletion = std::function<void(qint64 response)>;

} // namespace kx::ui

Q_DECLARE_METATYPE(kx::ui::ModalCompletion)
