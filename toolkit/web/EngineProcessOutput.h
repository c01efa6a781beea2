// The browser engine's helper processes (the page's renderer above all) write to the standard
// output and error they inherit: V8's account of a page that ran out of memory, the engine's
// own error lines. None of it is for the user, who sees the pane's note instead. The engine
// starts its zygotes, the processes every page process is forked from, once, while it starts;
// for that moment this process's standard output and error lead nowhere, so that whatever is
// forked from them writes nowhere either. The program's own messages keep the terminal before
// and after.
#pragma once

namespace toolkit {

class EngineProcessOutputMuted {
  public:
    EngineProcessOutputMuted();
    ~EngineProcessOutputMuted();
    EngineProcessOutputMuted(const EngineProcessOutputMuted&) = delete;
    EngineProcessOutputMuted& operator=(const EngineProcessOutputMuted&) = delete;

  private:
    void closeSaved();

    int savedOutput_ = -1;
    int savedError_ = -1;
};

}  // namespace toolkit
