#pragma once
// A dialog runner for tests: each run opens the model (the handler fills the controls) and
// plays the next scripted run, a function that reads the controls and acts as the person
// would (ChooseListItem, Click, SendCommand). A run with no script left refuses, as a desktop
// without a display does. Install with Install(); Uninstall() restores the desktop's runner.

#include "platform/dialog/PlatformDialog.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

class DialogScript {
public:
    using Run = std::function<void(platform::DialogModel&)>;

    void Add(Run kRun) { m_kRuns.push_back(std::move(kRun)); }
    std::size_t GetRunsDone() const { return m_uiRunsDone; }
    std::size_t GetRunsLeft() const { return m_kRuns.size(); }

    // Installs a runner factory that plays this script.
    static void Install(const std::shared_ptr<DialogScript>& spScript);
    static void Uninstall();

    // The texts of a list, in order.
    static std::vector<std::string> Texts(const platform::DialogModel& kModel, std::int32_t iId);
    // The selected entry's text, or "" without a selection.
    static std::string Selected(const platform::DialogModel& kModel, std::int32_t iId);
    // Chooses the first entry with that text; false when there is none.
    static bool Choose(platform::DialogModel& kModel, std::int32_t iId, const std::string& kText);

private:
    friend class ScriptedDialogRunner;
    std::deque<Run> m_kRuns;
    std::size_t m_uiRunsDone = 0;
};

class ScriptedDialogRunner final : public platform::DialogRunner {
public:
    explicit ScriptedDialogRunner(std::shared_ptr<DialogScript> spScript) : m_spScript(std::move(spScript)) {}
    bool Run(platform::WindowHandle owner, platform::DialogModel& kModel) override;

private:
    std::shared_ptr<DialogScript> m_spScript;
};

}  // namespace test_support
