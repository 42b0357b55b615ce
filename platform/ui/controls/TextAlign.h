// How a label, field or text area lines its text up across its width, as the
// framework numbers the alignments (Default is Left).
#pragma once

namespace kx::ui {

enum class TextAlign : int { Default = 0, Left = 1, Center = 2, Right = 3 };

} // namespace kx::ui
