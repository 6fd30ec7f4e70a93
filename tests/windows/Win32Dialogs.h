#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "tests/windows/Win32Controls.h"

namespace singrove::test {

// Answers the yes-or-no question of a message box of that caption, from a thread of its own.
class QuestionAnswerer {
 public:
  QuestionAnswerer(std::wstring caption, int button)
      : caption_(std::move(caption)), button_(button), thread_([this] { Answer(); }) {}
  ~QuestionAnswerer() {
    stop_ = true;
    thread_.join();
  }
  std::wstring question;

 private:
  void Answer() {
    while (!stop_) {
      HWND box = FindWindowW(L"#32770", caption_.c_str());
      if (box != nullptr && IsWindowVisible(box)) {
        HWND text = GetDlgItem(box, 0xFFFF);
        question = text != nullptr ? TextOf(text) : std::wstring();
        PostMessageW(box, WM_COMMAND, button_, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::wstring caption_;
  int button_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Answers the folder dialog of that title from a thread of its own: typed into its name box and
// confirmed, or cancelled.
class FolderDialogAnswerer {
 public:
  FolderDialogAnswerer(std::wstring title, std::wstring typed)
      : title_(std::move(title)), typed_(std::move(typed)), thread_([this] { Answer(); }) {}
  ~FolderDialogAnswerer() {
    stop_ = true;
    thread_.join();
  }
  bool seen = false;

 private:
  void Answer() {
    while (!stop_) {
      HWND dialog = FindWindowW(L"#32770", title_.c_str());
      if (dialog != nullptr && IsWindowVisible(dialog)) {
        seen = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it sets itself up
        HWND name = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
        if (typed_.empty() || name == nullptr) {
          PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        } else {
          SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed_.c_str()));
          PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        }
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::wstring title_;
  std::wstring typed_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Answers the dialog of that caption that asks for a line of text, from a thread of its own: reads
// the line proposed, types the given one and confirms, or cancels when given nothing.
class LineAnswerer {
 public:
  LineAnswerer(std::wstring caption, std::optional<std::wstring> typed)
      : caption_(std::move(caption)), typed_(std::move(typed)), thread_([this] { Answer(); }) {}
  ~LineAnswerer() {
    stop_ = true;
    thread_.join();
  }
  bool seen = false;
  std::wstring proposed;
  std::wstring question;

 private:
  void Answer() {
    while (!stop_) {
      HWND dialog = FindWindowW(L"#32770", caption_.c_str());
      HWND box = dialog == nullptr ? nullptr : FindWindowExW(dialog, nullptr, L"Edit", nullptr);
      if (box != nullptr && IsWindowVisible(dialog)) {
        seen = true;
        proposed = TextOf(box);
        HWND label = FindWindowExW(dialog, nullptr, L"Static", nullptr);
        if (label != nullptr) question = TextOf(label);
        if (typed_) SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed_->c_str()));
        PostMessageW(dialog, WM_COMMAND, typed_ ? IDOK : IDCANCEL, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::wstring caption_;
  std::optional<std::wstring> typed_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace singrove::test
