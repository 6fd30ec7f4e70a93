#pragma once

namespace singrove {

// Handler of "全部保存…": opens the archive window for the user id in 编辑框2, or says why not.
void OnArchiveAll();

}  // namespace singrove
