/*
 * Describes the main window as data for the toolkit: its place, size and caption, a handler for
 * its created event, and its controls. Each control carries the name the flows address it by, the
 * group box that contains it, its place, text, accessible texts and the handlers that start the
 * flows. MainWindowDescription builds this once and hands out the same object each time. The
 * grid's header row and column widths are not in the description; OnMainWindowCreated writes them
 * once the toolkit has made the window.
 */
#include "app/MainWindow.h"

#include "app/ArchiveAll.h"
#include "app/FollowWindows.h"
#include "app/ListUserSongs.h"
#include "app/ResolveSongPage.h"
#include "app/SaveSongAudio.h"
#include "platform/toolkit/Toolkit.h"
#include "text/Gbk.h"

namespace singrove {
namespace {

WindowDescription MakeMainWindow() {
  // Held in locals because each group's controls name their group again in .container, and the two
  // strings must match exactly.
  const std::string group1 = "分组框1";
  const std::string group2 = "分组框2";
  WindowDescription window{.x = 50,
                           .y = 50,
                           .width = 387,
                           .height = 428,
                           .caption = Gbk("Singrove小工具"),
                           .onCreated = OnMainWindowCreated};
  // Controls with no .container sit on the window itself, as the two buttons at the bottom do.
  window.controls = {
      {.name = group1,
       .kind = ControlKind::GroupBox,
       .x = 8,
       .y = 8,
       .width = 365,
       .height = 325,
       .text = Gbk("批量"),
       .accessibleName = "批量"},
      {.name = "透明标签4",
       .kind = ControlKind::Label,
       .container = group1,
       .x = 14,
       .y = 18,
       .width = 65,
       .height = 20,
       .text = Gbk("Singroveuid：")},
      {.name = std::string(kUserIdBox),
       .kind = ControlKind::EditBox,
       .container = group1,
       .x = 86,
       .y = 19,
       .width = 112,
       .height = 20,
       .centred = true,
       .digitsAndMinusOnly = true,
       .accessibleName = "Singroveuid：",
       .accessibleDescription = "用户ID：查询列出其作品，全部保存把其作品全部存入一个文件夹"},
      {.name = std::string(kQueryButton),
       .kind = ControlKind::Button,
       .container = group1,
       .x = 206,
       .y = 18,
       .width = 48,
       .height = 20,
       .text = Gbk("查询"),
       .onClicked = ListUserSongs,
       .accessibleName = "查询",
       .accessibleDescription = "列出该用户的全部作品"},
      {.name = "透明标签1",
       .kind = ControlKind::Label,
       .container = group1,
       .x = 265,
       .y = 18,
       .width = 85,
       .height = 20,
       .text = Gbk("选择后右击下载")},
      {.name = std::string(kSongGrid),
       .kind = ControlKind::Grid,
       .container = group1,
       .x = 14,
       .y = 45,
       .width = 336,
       .height = 268,
       .grid = {.columns = 4, .rows = 1, .fixedRows = 1, .rowHeight = 24, .columnWidth = 60},
       .onLeftPress = OnGridLeftPress,
       .onRightPress = OnGridRightPress,
       .accessibleName = "作品列表",
       .accessibleDescription = "歌名、留言、收听；选择一行后右击下载"},
      {.name = group2,
       .kind = ControlKind::GroupBox,
       .x = 8,
       .y = 342,
       .width = 365,
       .height = 50,
       .text = Gbk("单独"),
       .accessibleName = "单独"},
      {.name = std::string(kSongAddressBox),
       .kind = ControlKind::EditBox,
       .container = group2,
       .x = 8,
       .y = 20,
       .width = 264,
       .height = 20,
       .accessibleName = "歌曲页面地址",
       .accessibleDescription = "粘贴一首歌的页面地址（http://…/play?s=…），然后按解析并下载"},
      {.name = std::string(kResolveButton),
       .kind = ControlKind::Button,
       .container = group2,
       .x = 280,
       .y = 20,
       .width = 75,
       .height = 20,
       .text = Gbk("解析并下载"),
       .onClicked = OnResolveAndDownload,
       .accessibleName = "解析并下载",
       .accessibleDescription = "读取上面地址的歌曲并保存其音频"},
      {.name = std::string(kArchiveButton),
       .kind = ControlKind::Button,
       .x = 283,
       .y = 400,
       .width = 90,
       .height = 20,
       .text = Gbk("全部保存…"),
       .onClicked = OnArchiveAll,
       .accessibleName = "全部保存",
       .accessibleDescription = "打开存档窗口，把Singroveuid中用户的全部作品保存到一个文件夹"},
      {.name = std::string(kFollowButton),
       .kind = ControlKind::Button,
       .x = 187,
       .y = 400,
       .width = 90,
       .height = 20,
       .text = Gbk("关注…"),
       .onClicked = OnFollowButton,
       .accessibleName = "关注",
       .accessibleDescription = "打开关注窗口：关注的歌手、立即同步和每天自动同步"},
      {.name = "通用对话框1", .kind = ControlKind::SaveDialog},
  };
  return window;
}

}  // namespace

const WindowDescription& MainWindowDescription() {
  // A function-local static: built on the first call, with thread-safe initialisation, and the
  // same object for every later call, so the returned reference stays valid to the end of the
  // program.
  static const WindowDescription kWindow = MakeMainWindow();
  return kWindow;
}

void OnMainWindowCreated() {
  struct Column {
    Text header;
    int width;
  };
  // The address column gets width 0, so it is out of sight, yet its cells still hold the song page
  // address that ResolveSongPage reads from column 1.
  static const Column kColumns[] = {
      {Gbk("歌名"), 201}, {Gbk("地址"), 0}, {Gbk("留言"), 56}, {Gbk(" 收听"), 56}};
  Toolkit& toolkit = *ActiveToolkit();
  // Four columns, as the grid description declares and kColumns holds; row 0 is the grid's one
  // fixed row, which ListUserSongs keeps when it resets the row count to 1.
  for (int column = 0; column < 4; ++column) {
    toolkit.GridSetCellText(0, column, kColumns[column].header);
    toolkit.GridSetColumnWidth(column, kColumns[column].width);
  }
}

}  // namespace singrove
