#pragma once

// A window state whose active pane shows a location, for the tests of the settings page model.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "tests/app/pane_test_support.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl::test {

class SettingsModelTest : public ::testing::Test {
protected:
    void SetUp() override { UseTestStrings(); }

    // Shows the location in the window's only pane and builds the frame record.
    ui::WindowViewModel BuildAt(const std::wstring& location) {
        if (pane_ == nullptr) {
            pane_ = AddLayoutTab(state_, {location})[0];
            SyncActiveTab(state_);
        }
        pane_->path = location;
        return BuildWindowViewModel(state_, false);
    }

    AppState state_;
    app::Pane* pane_ = nullptr;
};

}  // namespace quorl::test
