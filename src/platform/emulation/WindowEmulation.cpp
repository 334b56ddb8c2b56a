// The message queue and the default handling of the one main window, for
// every layer without Windows (see Emulation.h). Main thread only.
#include "platform/emulation/Emulation.h"

// Messages join one queue through PostMessage, which a layer calls from its PollEvents and
// WaitEvents, leave it in GetMessage, and reach the registered procedure through DispatchMessage
// and SendMessage. DefWindowProc ends the window's life on a close request. A class must be
// registered before WindowCreated, which calls the procedure without testing for null.
void WindowEmulation::RegisterWindowClass(PlatformWindowProc proc, WindowLayer* layer)
{
    windowProc_ = proc;
    layer_ = layer;
}

// Nothing clears windowMade_, so a destroyed window can't be followed by a second one.
bool WindowEmulation::MayCreateWindow() const { return windowProc_ != nullptr && !windowMade_; }

void WindowEmulation::WindowCreated(PlatformWindow window, void* userData)
{
    window_ = window;
    userData_ = userData;
    windowMade_ = true;
    windowAlive_ = true;
    // The fields are set first because the procedure may already ask for the window's user data,
    // or send to it, while it handles this message.
    windowProc_(window, PlatformMsgCreate, 0, 0);
}

bool WindowEmulation::WindowAlive(PlatformWindow window) const
{
    return windowAlive_ && window == window_;
}

void* WindowEmulation::WindowUserData(PlatformWindow window) const
{
    // Tests windowMade_ rather than windowAlive_, so the procedure still gets its user data while
    // it handles PlatformMsgDestroy.
    return windowMade_ && window == window_ ? userData_ : nullptr;
}

intptr_t WindowEmulation::SendMessage(PlatformWindow window, uint32_t message, uintptr_t wParam,
                                      intptr_t lParam)
{
    if (!windowProc_ || !WindowAlive(window)) return 0;
    return windowProc_(window, message, wParam, lParam);
}

bool WindowEmulation::MessagePending() const { return !messages_.empty(); }

int WindowEmulation::PeekMessage()
{
    // Polling comes first, so events that have just arrived count in the answer. The message
    // itself stays queued for GetMessage.
    if (layer_) layer_->PollEvents();
    return messages_.empty() ? 0 : 1;
}

int WindowEmulation::GetMessage(PlatformMessage* msg)
{
    // A true from WaitEvents doesn't promise a message, so the queue is tested again after each
    // wait.
    while (messages_.empty()) {
        if (!layer_ || !layer_->WaitEvents()) {
            // Nothing can ever arrive: end rather than hang.
            PostQuitMessage(0);
            break;
        }
    }
    *msg = messages_.front();
    messages_.pop_front();
    return msg->message == PlatformMsgQuit ? 0 : 1;
}

intptr_t WindowEmulation::DispatchMessage(const PlatformMessage* msg)
{
    // A message whose window was destroyed while it sat in the queue is dropped here with 0.
    return SendMessage(msg->window, msg->message, msg->wParam, msg->lParam);
}

void WindowEmulation::WaitMessage()
{
    if (messages_.empty() && layer_) layer_->WaitEvents();
}

void WindowEmulation::PostMessage(PlatformWindow window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam)
{
    messages_.push_back(PlatformMessage{window, message, wParam, lParam});
}

void WindowEmulation::PostQuitMessage(int exitCode)
{
    // Quit queues behind the messages already posted, so those are still delivered first.
    // PostQuitMessage(3) makes GetMessage return 0 with 3 in wParam.
    messages_.push_back(
        PlatformMessage{nullptr, PlatformMsgQuit, static_cast<uintptr_t>(exitCode), 0});
}

intptr_t WindowEmulation::DefWindowProc(PlatformWindow window, uint32_t message, uintptr_t,
                                        intptr_t)
{
    if (!WindowAlive(window)) return 0;
    if (message == PlatformMsgClose) {
        // Cleared before the calls below, so a second close request made from inside them stops at
        // the WindowAlive test and the window is destroyed once.
        windowAlive_ = false;
        if (layer_) layer_->DestroyWindow();
        // Calls the procedure directly: SendMessage would refuse a window that no longer stands.
        if (windowProc_) windowProc_(window, PlatformMsgDestroy, 0, 0);
    } else if (message == PlatformMsgPaint) {
        if (layer_) layer_->PaintBackground();
    }
    return 0;
}

// ------------------------------------------- the platform's functions ---

int PlatformPeekMessage()
{
    Emulation* e = LayerEmulation();
    return e ? e->window.PeekMessage() : 0;
}

int PlatformGetMessage(PlatformMessage* msg)
{
    Emulation* e = LayerEmulation();
    // Without an Emulation the caller gets a quit message instead, so its message loop ends.
    if (e) return e->window.GetMessage(msg);
    *msg = PlatformMessage{nullptr, PlatformMsgQuit, 0, 0};
    return 0;
}

void PlatformTranslateMessage(const PlatformMessage*) {}

intptr_t PlatformDispatchMessage(const PlatformMessage* msg)
{
    Emulation* e = LayerEmulation();
    return e ? e->window.DispatchMessage(msg) : 0;
}

void PlatformWaitMessage()
{
    if (Emulation* e = LayerEmulation()) e->window.WaitMessage();
}

void PlatformPostMessage(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (Emulation* e = LayerEmulation()) e->window.PostMessage(window, message, wParam, lParam);
}

void PlatformPostQuitMessage(int exitCode)
{
    if (Emulation* e = LayerEmulation()) e->window.PostQuitMessage(exitCode);
}

intptr_t PlatformDefWindowProc(PlatformWindow window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam)
{
    Emulation* e = LayerEmulation();
    return e ? e->window.DefWindowProc(window, message, wParam, lParam) : 0;
}

void* PlatformWindowUserData(PlatformWindow window)
{
    Emulation* e = LayerEmulation();
    return e ? e->window.WindowUserData(window) : nullptr;
}
