/*
 * Plays queued test functions against dialog models through the platform's runner factory, and
 * helps those functions find list entries by their text. Every runner the factory makes holds the
 * same script, so runs are used up in the order they were added, whichever dialog asks.
 */
#include "tests/support/dialog/ScriptedDialogRunner.h"

namespace test_support {

void DialogScript::Install(const std::shared_ptr<DialogScript>& spScript) {
    platform::SetDialogRunnerFactory([spScript] { return std::make_unique<ScriptedDialogRunner>(spScript); });
}

void DialogScript::Uninstall() { platform::SetDialogRunnerFactory({}); }

std::vector<std::string> DialogScript::Texts(const platform::DialogModel& kModel, std::int32_t iId) {
    std::vector<std::string> kTexts;
    for (std::int32_t i = 0; i < kModel.GetListCount(iId); ++i) kTexts.push_back(kModel.GetListText(iId, i));
    return kTexts;
}

std::string DialogScript::Selected(const platform::DialogModel& kModel, std::int32_t iId) {
    return kModel.GetListText(iId, kModel.GetListSelection(iId));
}

bool DialogScript::Choose(platform::DialogModel& kModel, std::int32_t iId, const std::string& kText) {
    for (std::int32_t i = 0; i < kModel.GetListCount(iId); ++i) {
        if (kModel.GetListText(iId, i) == kText) return kModel.ChooseListItem(iId, i);
    }
    return false;
}

bool ScriptedDialogRunner::Run(platform::WindowHandle, platform::DialogModel& kModel) {
    if (m_spScript->m_kRuns.empty()) return false;
    // The run leaves the queue before it is called, so one that opens a second dialog gets the
    // next run, not itself.
    DialogScript::Run kRun = std::move(m_spScript->m_kRuns.front());
    m_spScript->m_kRuns.pop_front();
    ++m_spScript->m_uiRunsDone;
    kModel.Open();
    kRun(kModel);
    return true;
}

}  // namespace test_support
