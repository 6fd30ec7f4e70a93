/*
 * Builds a one-line text prompt as a dialog template in memory and runs it modally. DialogTemplate
 * packs the header and each control into a byte buffer, padding each control to a DWORD boundary.
 * Finish copies those bytes into DWORD storage, which Get hands to DialogBoxIndirectParamW. An
 * Exchange on AskLine's stack carries the proposed text and the font into LineDialogProc and
 * brings the typed line back. The calls must run in this order: the constructor, one Add per
 * control, Finish, then Get.
 */
#include "platform/toolkit/win32/TextDialog.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/toolkit/win32/Win32Text.h"

namespace singrove {
namespace {

// Id of the edit box. LineDialogProc looks the box up by this id both to fill it and to read it
// back.
constexpr WORD kLineBox = 100;
// Atoms of the system's predefined window classes. Add writes one of them after 0xFFFF in place of
// a class name.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

// A dialog template in memory: the header, then each control, every part aligned as the system
// reads it.
class DialogTemplate {
 public:
  DialogTemplate(const std::wstring& title, short width, short height, WORD controls) {
    DLGTEMPLATE header{};
    header.style = DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // Must equal the number of Add calls that follow; AskLine passes 4 and adds four controls.
    header.cdit = controls;
    header.cx = width;
    header.cy = height;
    Append(&header, sizeof header);
    AppendWord(0);  // no menu
    AppendWord(0);  // the dialog class
    AppendText(title);
    // With DS_SETFONT set, the system reads a point size and a face name after the title; 9 is
    // that size.
    AppendWord(9);
    AppendText(L"MS Shell Dlg");
  }

  void Add(WORD atom, WORD id, DWORD style, short x, short y, short width, short height,
           const std::wstring& text) {
    while (bytes_.size() % sizeof(DWORD) != 0) bytes_.push_back(0);
    // Each DLGITEMTEMPLATE must start on a DWORD boundary, so the loop above pads after the
    // variable-length strings written before it.
    DLGITEMTEMPLATE item{};
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = width;
    item.cy = height;
    item.id = id;
    Append(&item, sizeof item);
    // 0xFFFF tells the system that the next word is a class atom rather than a class name string.
    AppendWord(0xFFFF);
    AppendWord(atom);
    AppendText(text);
    AppendWord(0);  // no creation data
  }

  // Points into words_, so it is empty before Finish and must not outlive this object.
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

  // Copies the bytes into storage aligned for the system.
  void Finish() {
    // Rounds up to whole DWORDs: 130 bytes take 33 words, and the last two bytes stay zero.
    // Because the storage is made of DWORDs, the template starts on the 4-byte boundary the system
    // reads it from.
    words_.assign((bytes_.size() + 3) / 4, 0);
    std::copy(bytes_.begin(), bytes_.end(), reinterpret_cast<std::uint8_t*>(words_.data()));
  }

 private:
  void Append(const void* data, std::size_t size) {
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), from, from + size);
  }
  void AppendWord(WORD word) { Append(&word, sizeof word); }
  void AppendText(std::wstring_view text) {
    for (const wchar_t unit : text) AppendWord(static_cast<WORD>(unit));
    AppendWord(0);
  }

  std::vector<std::uint8_t> bytes_;
  std::vector<DWORD> words_;
};

// Lives on AskLine's stack for the whole modal loop, so the dialog procedure can keep its address.
struct Exchange {
  const std::wstring* proposed = nullptr;
  HFONT font = nullptr;
  std::wstring typed;
};

INT_PTR CALLBACK LineDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* exchange = reinterpret_cast<Exchange*>(lParam);
      // Keeping the pointer in DWLP_USER makes it reachable when WM_COMMAND arrives later.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      if (exchange->font != nullptr) {
        for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
          SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(exchange->font), FALSE);
        }
      }
      HWND box = GetDlgItem(dialog, kLineBox);
      SetWindowTextW(box, exchange->proposed->c_str());
      // Selects the whole proposed text, so the first keystroke replaces it.
      SendMessageW(box, EM_SETSEL, 0, -1);
      SetFocus(box);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      // Enter also arrives as IDOK, because OK is the default push button. The text is copied
      // while the box still exists.
      if (LOWORD(wParam) == IDOK) {
        auto* exchange = reinterpret_cast<Exchange*>(GetWindowLongPtrW(dialog, DWLP_USER));
        exchange->typed = win32::WindowTextOf(GetDlgItem(dialog, kLineBox));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // The Cancel button, Escape and the close box all arrive as IDCANCEL; typed stays empty.
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

std::optional<std::wstring> AskLine(HWND owner, const std::wstring& title,
                                    const std::wstring& question, const std::wstring& proposed,
                                    HFONT font) {
  // The question is the label right before the box: screen readers take the box's name from it.
  DialogTemplate dialog(title, 240, 66, 4);
  // Positions and sizes are in dialog units inside the 240 × 66 frame; both buttons end at 233,
  // leaving 7 units to the right edge.
  dialog.Add(kStaticClass, 0xFFFF, SS_LEFT | SS_NOPREFIX, 7, 7, 226, 10, question);
  dialog.Add(kEditClass, kLineBox, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 20, 226, 14, L"");
  dialog.Add(kButtonClass, IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 129, 44, 50, 14, L"确定");
  dialog.Add(kButtonClass, IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 183, 44, 50, 14, L"取消");
  dialog.Finish();
  Exchange exchange{.proposed = &proposed, .font = font, .typed = {}};
  const INT_PTR answer =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner, &LineDialogProc,
                              reinterpret_cast<LPARAM>(&exchange));
  // DialogBoxIndirectParamW returns -1 when the dialog cannot be made, so that case also ends with
  // nothing.
  if (answer != IDOK) return std::nullopt;
  return exchange.typed;
}

}  // namespace singrove
