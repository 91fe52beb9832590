#pragma once

// Tab strips written as words, for the tests of the strip and of its menus: one tab per word, a
// trailing '*' pins it, "/n" puts it in group n; the word itself becomes the tab's title and the
// last part of its one pane's folder, so that the order of the strip can be read back.

#include <memory>
#include <sstream>
#include <string>

#include "app/panes/window_tabs.h"
#include "tests/support/text.h"

namespace quorl::test {

inline std::unique_ptr<app::LayoutTab> TabFromWord(std::string word) {
    auto tab = std::make_unique<app::LayoutTab>();
    if (const size_t slash = word.find('/'); slash != std::string::npos) {
        tab->group_id = std::stoi(word.substr(slash + 1));
        word.resize(slash);
    }
    if (!word.empty() && word.back() == '*') {
        tab->pinned = true;
        word.pop_back();
    }
    tab->title.assign(word.begin(), word.end());
    tab->panes.push_back(std::make_unique<app::Pane>());
    tab->panes.back()->path = L"C:\\" + tab->title;
    return tab;
}

inline app::WindowTabs StripOf(const std::string& words, size_t active = 0) {
    app::WindowTabs strip;
    std::istringstream in(words);
    for (std::string word; in >> word;) strip.tabs.push_back(TabFromWord(word));
    strip.active_tab = active;
    return strip;
}

// The strip written back in the same words; a tab without a title is written as its folder's name.
inline std::string WordsOf(const app::WindowTabs& strip) {
    std::string words;
    for (const std::unique_ptr<app::LayoutTab>& tab : strip.tabs) {
        if (!words.empty()) words += ' ';
        if (!tab) {
            words += '_';
            continue;
        }
        std::wstring name = tab->title;
        if (name.empty() && !tab->panes.empty() && tab->panes.front()) {
            const std::wstring& path = tab->panes.front()->path;
            name = path.substr(path.find_last_of(L'\\') + 1);
            if (name.empty()) name = path.empty() ? L"PC" : L"root";
        }
        words += Narrow(name);
        if (tab->pinned) words += '*';
        if (tab->group_id != 0) words += '/' + std::to_string(tab->group_id);
    }
    return words;
}

inline std::string ActiveTitle(const app::WindowTabs& strip) {
    if (strip.active_tab >= strip.tabs.size() || !strip.tabs[strip.active_tab]) return "-";
    return Narrow(strip.tabs[strip.active_tab]->title);
}

}  // namespace quorl::test
