// The message queue and the default handling of the one main window, for
// every layer without Windows (see Emulation.h). Main thread only.
#include <deque>

#include "platform/emulation/Emulation.h"

namespace {

PlatformWindowProc windowProc;  // the registered class's procedure
WindowLayer* windowLayer;       // the layer that registered it
PlatformWindow theWindow;       // the one window, once made
bool windowMade = false;
bool windowAlive = false;
std::deque<PlatformMessage> messages;  // posted, not yet taken

}  // namespace

void EmulationRegisterWindowClass(PlatformWindowProc proc, WindowLayer* layer)
{
    windowProc = proc;
    windowLayer = layer;
}

bool EmulationMayCreateWindow() { return windowProc != nullptr && !windowMade; }

void EmulationWindowCreated(PlatformWindow window)
{
    theWindow = window;
    windowMade = true;
    windowAlive = true;
    windowProc(window, PlatformMsgCreate, 0, 0);
}

bool EmulationWindowAlive(PlatformWindow window) { return windowAlive && window == theWindow; }

intptr_t EmulationSendMessage(PlatformWindow window, uint32_t message, uintptr_t wParam,
                              intptr_t lParam)
{
    if (!windowProc || !EmulationWindowAlive(window)) return 0;
    return windowProc(window, message, wParam, lParam);
}

bool EmulationMessagePending() { return !messages.empty(); }

int PlatformPeekMessage()
{
    if (windowLayer) windowLayer->PollEvents();
    return messages.empty() ? 0 : 1;
}

int PlatformGetMessage(PlatformMessage* msg)
{
    while (messages.empty()) {
        if (!windowLayer || !windowLayer->WaitEvents()) {
            // Nothing can ever arrive: end rather than hang.
            PlatformPostQuitMessage(0);
            break;
        }
    }
    *msg = messages.front();
    messages.pop_front();
    return msg->message == PlatformMsgQuit ? 0 : 1;
}

void PlatformTranslateMessage(const PlatformMessage*) {}

intptr_t PlatformDispatchMessage(const PlatformMessage* msg)
{
    return EmulationSendMessage(msg->window, msg->message, msg->wParam, msg->lParam);
}

void PlatformWaitMessage()
{
    if (messages.empty() && windowLayer) windowLayer->WaitEvents();
}

void PlatformPostMessage(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    messages.push_back(PlatformMessage{window, message, wParam, lParam});
}

void PlatformPostQuitMessage(int exitCode)
{
    messages.push_back(
        PlatformMessage{nullptr, PlatformMsgQuit, static_cast<uintptr_t>(exitCode), 0});
}

intptr_t PlatformDefWindowProc(PlatformWindow window, uint32_t message, uintptr_t, intptr_t)
{
    if (!EmulationWindowAlive(window)) return 0;
    if (message == PlatformMsgClose) {
        windowAlive = false;
        if (windowLayer) windowLayer->DestroyWindow();
        if (windowProc) windowProc(window, PlatformMsgDestroy, 0, 0);
    } else if (message == PlatformMsgPaint) {
        if (windowLayer) windowLayer->PaintBackground();
    }
    return 0;
}

void EmulationResetWindowForTests()
{
    windowProc = nullptr;
    windowLayer = nullptr;
    theWindow = nullptr;
    windowMade = false;
    windowAlive = false;
    messages.clear();
}
