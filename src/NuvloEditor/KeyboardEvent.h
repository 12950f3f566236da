#pragma once

namespace nuvlo::editor {

// The keys a block view reports to its owner through its optional key handler.
enum class KeyboardEvent { arrowUp, arrowDown, enter, deleteLine };

}  // namespace nuvlo::editor
