/*
 * Checks the dialog model on its own and through RunModalDialog. A handler fills the list when the
 * dialog opens, writes down every command together with the selection and check state it finds at
 * that moment, and ends the dialog on OK or Cancel; the tests compare that log to learn what was
 * announced and in which order. The modal test installs a shared script whose steps act as the
 * person, one step per dialog run. The script is installed through static calls, so the fixture
 * uninstalls it after each test and the next one starts without it.
 */
#include "platform/dialog/DialogModel.h"
#include "platform/dialog/PlatformDialog.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/dialog/ListDialogTemplate.h"
#include "tests/support/dialog/ScriptedDialogRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;
using test_support::DialogScript;

constexpr std::int32_t kList = test_support::kDialogList;
constexpr std::int32_t kBox = test_support::kDialogCheckBox;

DialogTemplate SmallTemplate() {
    return test_support::ListDialogTemplate("Small");
}

// Fills the list at opening, logs every command and ends on OK (1) or Cancel (0).
class LoggingHandler : public DialogHandler {
public:
    // Holds "init" for the opening, then one line per command, such as "101/0 sel=1 box=1": id,
    // notification, selection and check state as the handler found them.
    std::vector<std::string> m_kLog;

    void OnInitDialog(DialogModel& model) override {
        m_kLog.push_back("init");
        model.SetTitle("Opened");
        model.AddListItem(kList, "one", 10);
        model.AddListItem(kList, "two", 20);
        // Filling and selecting from inside the handler sends no command: the logs go from "init"
        // straight to the person's first action.
        model.SelectListItem(kList, 0);
    }
    void OnCommand(DialogModel& model, std::int32_t id, std::uint32_t notification) override {
        // The state is read while the command is being delivered, so the entry proves whether the
        // control had changed by then.
        m_kLog.push_back(std::to_string(id) + "/" + std::to_string(notification) + " sel=" +
                         std::to_string(model.GetListSelection(kList)) + " box=" + (model.IsChecked(kBox) ? "1" : "0"));
        if (id == kDialogIdOk) model.End(1);
        if (id == kDialogIdCancel) model.End(0);
    }
};

class DialogModelTest : public ::testing::Test {
protected:
    // Runs after every test, including those that installed nothing.
    void TearDown() override { DialogScript::Uninstall(); }

    LoggingHandler m_kHandler;
};

TEST_F(DialogModelTest, ControlKindsComeFromClassAndButtonStyle) {
    const DialogTemplate dialog = SmallTemplate();
    EXPECT_EQ(KindOfControl(dialog.m_kControls[0]), DialogControlKind::Static);
    EXPECT_EQ(KindOfControl(dialog.m_kControls[1]), DialogControlKind::ComboBox);
    EXPECT_EQ(KindOfControl(dialog.m_kControls[2]), DialogControlKind::CheckBox);
    EXPECT_EQ(KindOfControl(dialog.m_kControls[3]), DialogControlKind::PushButton);
    // A class that is none of the known ones gives Unknown.
    EXPECT_EQ(KindOfControl(DialogControl{"EDIT", "", 7, 0, 0, 0, 0, 0}), DialogControlKind::Unknown);
}

TEST_F(DialogModelTest, ListsKeepEntriesValuesAndSelectionAndIgnoreOtherIds) {
    // The model is not opened here, so the list starts empty and the title is still the
    // template's.
    DialogModel model(SmallTemplate(), m_kHandler);
    EXPECT_EQ(model.GetTitle(), "Small");
    EXPECT_EQ(model.AddListItem(kList, "a", -5), 0);
    // With a 64-bit intptr_t this value is positive; cut to 32 signed bits on the way it would
    // come back negative and the comparison below would fail.
    EXPECT_EQ(model.AddListItem(kList, "b", static_cast<std::intptr_t>(0x80000002u)), 1);
    EXPECT_EQ(model.GetListCount(kList), 2);
    EXPECT_EQ(model.GetListText(kList, 1), "b");
    EXPECT_EQ(model.GetListValue(kList, 0), -5);
    EXPECT_EQ(model.GetListValue(kList, 1), static_cast<std::intptr_t>(0x80000002u));
    EXPECT_EQ(model.GetListSelection(kList), DialogModel::kNoSelection);
    EXPECT_TRUE(model.SelectListItem(kList, 1));
    EXPECT_EQ(model.GetListSelection(kList), 1);
    EXPECT_FALSE(model.SelectListItem(kList, 2));
    EXPECT_EQ(model.GetListSelection(kList), DialogModel::kNoSelection) << "a selection past the end clears it";
    // Reading past the end gives 0, which looks the same as an entry whose value is 0.
    EXPECT_EQ(model.GetListValue(kList, 2), 0);
    EXPECT_EQ(model.GetListText(kList, -1), "");

    // Ids of other kinds, the statics' id and unknown ids do nothing.
    EXPECT_EQ(model.AddListItem(kBox, "x", 0), -1);
    EXPECT_EQ(model.AddListItem(kDialogIdNone, "x", 0), -1);
    EXPECT_EQ(model.GetListCount(999), 0);
    model.SetChecked(kList, true);
    EXPECT_FALSE(model.IsChecked(kList));
    model.SetChecked(kBox, true);
    EXPECT_TRUE(model.IsChecked(kBox));

    // The refused selection above left nothing selected, so one is made first; otherwise the reset
    // would have no selection to clear.
    model.SelectListItem(kList, 0);
    model.ResetList(kList);
    EXPECT_EQ(model.GetListCount(kList), 0);
    EXPECT_EQ(model.GetListSelection(kList), DialogModel::kNoSelection);
    EXPECT_TRUE(m_kHandler.m_kLog.empty()) << "filling the controls notifies nobody";
}

TEST_F(DialogModelTest, ThePersonsActionsChangeTheControlBeforeTheHandlerHears) {
    DialogModel model(SmallTemplate(), m_kHandler);
    model.Open();
    // The second call does nothing: a repeated fill would log "init" twice and make index 2 below
    // a valid choice.
    model.Open();
    EXPECT_EQ(model.GetTitle(), "Opened");
    EXPECT_TRUE(model.ChooseListItem(kList, 1));
    // A refused choice sends no command and keeps the old selection, as the next log entries with
    // sel=1 show.
    EXPECT_FALSE(model.ChooseListItem(kList, 2));
    EXPECT_FALSE(model.ChooseListItem(kBox, 0));
    EXPECT_TRUE(model.Click(kBox));
    EXPECT_FALSE(model.Click(kList)) << "a list is no button";
    // No control has id 77; the command still reaches the handler, with notification 0.
    EXPECT_TRUE(model.SendCommand(77));
    EXPECT_TRUE(model.Click(kDialogIdOk));
    EXPECT_TRUE(model.IsEnded());
    EXPECT_EQ(model.GetResult(), 1);
    EXPECT_FALSE(model.Click(kDialogIdCancel)) << "an ended dialog takes nothing more";
    EXPECT_FALSE(model.SendCommand(kDialogIdCancel));
    EXPECT_EQ(m_kHandler.m_kLog,
              (std::vector<std::string>{"init", "100/1 sel=1 box=0", "101/0 sel=1 box=1", "77/0 sel=1 box=1",
                                        "1/0 sel=1 box=1"}));
}

TEST_F(DialogModelTest, RunModalDialogAnswersTheEndResultOrMinusOneWhenNotShown) {
    auto spScript = std::make_shared<DialogScript>();
    // The step runs after OnInitDialog, so it finds the handler's two entries with the first
    // selected.
    spScript->Add([](DialogModel& model) {
        EXPECT_EQ(DialogScript::Texts(model, kList), (std::vector<std::string>{"one", "two"}));
        EXPECT_EQ(DialogScript::Selected(model, kList), "one");
        EXPECT_TRUE(DialogScript::Choose(model, kList, "two"));
        // Cancel makes the handler call End(0), and that 0 is what the first RunModalDialog
        // returns.
        model.Click(kDialogIdCancel);
    });
    spScript->Add([](DialogModel&) {});  // never ended
    DialogScript::Install(spScript);
    EXPECT_EQ(RunModalDialog({}, SmallTemplate(), m_kHandler), 0);
    EXPECT_EQ(RunModalDialog({}, SmallTemplate(), m_kHandler), -1);
    EXPECT_EQ(RunModalDialog({}, SmallTemplate(), m_kHandler), -1) << "no script left: not shown";
    EXPECT_EQ(RunModalDialog({}, DialogTemplate{}, m_kHandler), -1) << "a template without controls";
    // The runs that were not shown do not count as done.
    EXPECT_EQ(spScript->GetRunsDone(), 2u);
}

TEST_F(DialogModelTest, TheDesktopsRunnerShowsNothingWithoutADisplay) {
    for (const char* driver : {"dummy", "offscreen"}) {
        test_support::ScopedEnvironment environment;
        environment.Set("SDL_VIDEODRIVER", driver);
        // A new handler for each driver; its empty log shows that a dialog that cannot be shown is
        // not initialised either.
        LoggingHandler handler;
        EXPECT_EQ(RunModalDialog({}, SmallTemplate(), handler), -1) << driver;
        EXPECT_TRUE(handler.m_kLog.empty()) << driver;
    }
}

}  // namespace
