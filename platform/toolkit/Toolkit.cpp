/*
 * Keeps the one toolkit the program's operations use, and points the event hook at that toolkit's
 * ProcessPendingEvents. It also turns the problem CheckSaveTarget finds with a chosen save path
 * into a GBK message naming the folder or file.
 */
#include "platform/toolkit/Toolkit.h"

#include "platform/events/EventHook.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

// A function-local static, so the pointer starts as null before any UseToolkit call.
Toolkit*& InstalledToolkit() {
  static Toolkit* toolkit = nullptr;
  return toolkit;
}

// The path as the window shows it, in GBK.
Text PathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return Gbk(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

}  // namespace

Text SaveDialogRefusal(const std::filesystem::path& chosenPath) {
  switch (CheckSaveTarget(chosenPath)) {
    case SaveTargetProblem::kNone:
      return {};
    case SaveTargetProblem::kNoName:
      return Gbk("请输入文件名。");
    case SaveTargetProblem::kMissingFolder:
      // The message names only the parent folder, which is converted from UTF-8 to GBK.
      return PathText(chosenPath.parent_path()) + Gbk("\n文件夹不存在。请检查路径，然后重试。");
    case SaveTargetProblem::kNameTooLong:
      return PathText(chosenPath.filename()) + Gbk("\n文件名太长。请输入较短的文件名。");
  }
  return {};
}

void UseToolkit(Toolkit* toolkit) {
  InstalledToolkit() = toolkit;
  if (toolkit == nullptr) {
    // Clearing the hook means event processing no longer reaches a toolkit that was removed.
    InstallEventHook({});
  } else {
    // The hook captures the raw pointer, so the toolkit must stay alive until it is replaced or
    // removed.
    InstallEventHook([toolkit] { toolkit->ProcessPendingEvents(); });
  }
}

Toolkit* ActiveToolkit() {
  return InstalledToolkit();
}

}  // namespace singrove
