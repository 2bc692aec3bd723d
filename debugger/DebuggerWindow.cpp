// The main debugger window: its controls, and each event wired to the
// session controller in one line.
#include "debugger/DebuggerWindow.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include "config/VireoConfig.h"
#include "protocol/DbgpConnection.h"
#include "transport/DbgpListener.h"
#include "controller/DebugSession.h"
#include "host/nppplugin.h"
#include "debugger/DebuggerWindowViews.h"
#include "debugger/NppEditorPort.h"
#include "debugger/SessionStore.h"
#include "controller/SessionTables.h"
#include "debugger/ToolbarIcons.h"
#include "windows/DebugContextForms.h"
#include "windows/DebugInspectorForm.h"
#include "windows/DebugRawForm.h"
#include "windows/DebugVarForms.h"

namespace {

// An engine's item names the script, machine, key, process, request and
// state: the popup shows the longest whole, as far as the screen allows,
// whether or not the style widens it.
class TWholeItemsComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

  // The base class opens, places and fills the popup first, because its geometry and the view's
  // are read below. The popup is then only widened, so one that already holds its longest item
  // keeps the place Qt gave it.
  void showPopup() override {
    QComboBox::showPopup();
    QAbstractItemView* items = view();
    QWidget* popup = items->window();
    // The widest item's hint, the view's frame on both sides, and whatever the popup adds around
    // the view. With a 400 pixel item, a 1 pixel frame and a 200 pixel popup around a 198 pixel
    // view, that is 400 + 2 + 2 = 404.
    int needs = items->sizeHintForColumn(0) + 2 * items->frameWidth() + popup->width() - items->width();
    // Past maxVisibleItems the list scrolls, and the bar would otherwise take its width from the
    // item text.
    if (count() > maxVisibleItems()) needs += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, items);
    if (needs <= popup->width()) return;
    const QRect screen = popup->screen()->availableGeometry();
    QRect shown = popup->geometry();
    shown.setWidth(std::min(needs, screen.width()));
    // Widening keeps the left edge, so the popup can run off the right of the screen and is
    // shifted back. On a screen from 0 to 1919, a popup at 1700 made 404 wide would end at 2103;
    // it moves to start at 1516. The width was capped at the screen's just before, so this shift
    // does not push the left edge off.
    if (shown.right() > screen.right()) shown.moveRight(screen.right());
    popup->setGeometry(shown);
  }
};

// The button starts disabled, and stays so until something outside this function enables it. The
// parent owns it, and the object name lets it be found by findChild.
QToolButton* PictureButton(QWidget* parent, const char* name, int x, const char* hint, TToolbarPicture picture) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(x, 0, 25, 25);
  b->setToolTip(QString::fromLatin1(hint));
  b->setIcon(ToolbarIcon(picture));
  b->setIconSize(QSize(16, 16));
  b->setAutoRaise(true);
  b->setEnabled(false);
  return b;
}

// Unlike the picture buttons, these start enabled: the listener has to be switched on before there
// is any engine, and the raw console can be opened without one.
QPushButton* TextButton(QWidget* parent, const char* name, int x, int width, const char* caption) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(x, 0, width, 25);
  return b;
}

}  // namespace

// The order of construction matters. The messages come first because the listener and the store
// take them, and the session comes after the ports it is given. The controls follow, since
// creating them already asks listener_ for its state text. The first state is set last, when
// controls and tool windows exist.
TDebuggerWindow::TDebuggerWindow(TNppPlugin* NppParent, IDebuggerPlugin& plugin)
    : TNppDockingForm(NppParent), plugin_(plugin) {
  setObjectName("debuggerWindow");
  setWindowTitle("Vireo");
  resize(sizeHint());
  messages_ = std::make_unique<TDebuggerWindowMessages>(*this);
  editor_ = std::make_unique<TNppEditorPort>(plugin.Host());
  views_ = std::make_unique<TDebuggerWindowViews>(*this);
  Listener = new TDbgpListener(*messages_, this);
  Listener->setObjectName("listener");
  // The callback may run before the label is made; ShowListenerState returns early in that case.
  listener_ = std::make_unique<TDebuggerWindowListener>(*Listener, *messages_, [this] { ShowListenerState(); });
  session_ = std::make_unique<TDebugSession>(plugin, *editor_, *views_, *listener_, *messages_);
  store_ = std::make_unique<TSessionStore>(plugin.Host().GetPluginsConfigDir().toStdString(), *messages_);
  CreateControls();
  WireListener();
  CreateToolWindows();
  session_->SetState(TDbgpState::dsStopped);
}

TDebuggerWindow::~TDebuggerWindow() {
  // Connections end silently here: no window is left to show their end.
  Listener->OnDisconnected(nullptr);
  Listener->OnDataArrived(nullptr);
  // The docks are hidden after the session has gone, as the window's base
  // goes: their tabs no longer report to it.
  for (const auto& [id, form] : MoreContextForms)
    QObject::disconnect(DockOf(form), nullptr, form, nullptr);
  // The session shuts down while the listener still exists, since the list of connections comes
  // from it.
  session_->Shutdown(Listener->Connections());
  // The listener is a child of this window, so Qt would delete it anyway, but only after the
  // unique_ptr members had gone. It refers to messages_, so it is deleted here while that is still
  // alive.
  delete Listener;
  Listener = nullptr;
}

void TDebuggerWindow::CreateControls() {
  // The step and run buttons are 25 wide but stand 24 apart, so neighbours share a one pixel edge.
  // Positions are fixed: a wider button means moving those to its right and kLeft in
  // PlaceEngineRow.
  StepIntoButton = PictureButton(this, "stepInto", 0, "Step into", TToolbarPicture::StepInto);
  StepOverButton = PictureButton(this, "stepOver", 24, "Step over", TToolbarPicture::StepOver);
  StepOutButton = PictureButton(this, "stepOut", 48, "Step out", TToolbarPicture::StepOut);
  RunToCaretButton = PictureButton(this, "runToCaret", 72, "Run to cursor", TToolbarPicture::RunTo);
  RunButton = PictureButton(this, "run", 96, "Run", TToolbarPicture::Run);
  StopButton = PictureButton(this, "stop", 120, "Stop", TToolbarPicture::Stop);
  BreakpointButton = PictureButton(this, "toggleBreakpoint", 168, "Toggle breakpoint", TToolbarPicture::Breakpoint);
  EvalButton = PictureButton(this, "eval", 200, "Eval", TToolbarPicture::Eval);
  ListenerButton = TextButton(this, "listenerSwitch", 232, 57, "Turn ON");
  RawConsoleButton = TextButton(this, "showRawConsole", 296, 33, "DBG");
  EngineList = new TWholeItemsComboBox(this);
  EngineList->setObjectName("engineList");
  EngineList->setEditable(false);
  EngineList->addItem(kDisconnectedItem);
  EngineList->setToolTip(kDisconnectedItem);
  ListenerState = new QLabel(this);
  ListenerState->setObjectName("listenerState");
  // Needs both the engine list and the label, because it also lays out the row they share.
  ShowListenerState();
  StopReason = new QLabel(this);
  StopReason->setObjectName("stopReason");
  StopReason->setTextInteractionFlags(Qt::TextSelectableByMouse);
  StopReason->setStyleSheet(QStringLiteral("QLabel { color: #a40000; font-weight: bold; }"));
  StopReason->hide();

  connect(StepIntoButton, &QToolButton::clicked, this, [this] { StepInto(); });
  connect(StepOverButton, &QToolButton::clicked, this, [this] { StepOver(); });
  connect(StepOutButton, &QToolButton::clicked, this, [this] { StepOut(); });
  connect(RunToCaretButton, &QToolButton::clicked, this, [this] { RunToCaret(); });
  connect(RunButton, &QToolButton::clicked, this, [this] { Run(); });
  connect(StopButton, &QToolButton::clicked, this, [this] { Stop(); });
  connect(BreakpointButton, &QToolButton::clicked, this, [this] { ToggleBreakpointAtCaret(); });
  connect(EvalButton, &QToolButton::clicked, this, [this] { EvalWordAtCaret(); });
  connect(ListenerButton, &QPushButton::clicked, this, [this] { ToggleListener(); });
  connect(RawConsoleButton, &QPushButton::clicked, this, [this] { ShowRawConsole(); });
  // The activated signal comes from the user's choice, not from setCurrentIndex, so code that
  // changes the selection does not come back through here. Index 0 is the disconnected item added
  // above.
  connect(EngineList, &QComboBox::activated, this, [this](int index) { session_->SelectConnection(index); });
}

// Only stores callbacks. RawForm is still null at this point, which is fine because it is read
// when an engine connects, after CreateToolWindows has run.
void TDebuggerWindow::WireListener() {
  Listener->OnConnectionMade([this](TDbgpConnection& s) { session_->ConnectionMade(s); });
  Listener->OnAccepted([this](TDbgpConnection& s) {
    // Takes back the "no engine connected" title that MarkEndedEngine may have set.
    RawForm->setWindowTitle(QStringLiteral("Raw DBGP"));
    session_->EngineAccepted(s);
  });
  Listener->OnDataArrived([this](TDbgpConnection& s) { session_->EngineDataArrived(s); });
  Listener->OnDisconnected([this](TDbgpConnection& s) {
    // Runs before the session handles the end, because it compares the connection with sock(),
    // which the session may change once it knows the engine has gone.
    MarkEndedEngine(s);
    session_->EngineDisconnected(s);
  });
  // The error code is passed by reference, so the session can change what the listener sees after
  // the call.
  Listener->OnSocketError([this](TDbgpConnection& s, int& code) { session_->EngineError(s, code); });
}

void TDebuggerWindow::MarkEndedEngine(const TDbgpConnection& s) {
  const QString ended = QStringLiteral(" (from an ended session)");
  const bool wasActive = sock() == &s;
  for (TDebugVarForm* eval : findChildren<TDebugVarForm*>(QStringLiteral("evalResult"))) {
    // The engine is identified by its address, stored as a number and only compared. A window
    // without the property reads as 0 and matches no connection.
    if (eval->property(kEngineOfValues).value<quintptr>() != reinterpret_cast<quintptr>(&s)) continue;
    eval->setWindowTitle(QStringLiteral("Eval") + ended);
    for (TDebugInspectorForm* inspector : eval->findChildren<TDebugInspectorForm*>())
      inspector->setWindowTitle(QStringLiteral("Inspector") + ended);
  }
  // The contexts and watches show the active engine's values, and so do
  // the inspectors opened from them.
  if (wasActive) {
    // Inspectors opened from an eval result are left out here: they may show another engine's
    // values, and the loop above has already marked those of this one.
    for (TDebugInspectorForm* inspector : findChildren<TDebugInspectorForm*>())
      if (inspector->parent() == nullptr || inspector->parent()->objectName() != QStringLiteral("evalResult"))
        inspector->setWindowTitle(QStringLiteral("Inspector") + ended);
  }
  const std::vector<TDbgpConnection*> connections = Listener->Connections();
  // The ended connection may still be in the listener's list during this call, so it is not
  // counted. A list holding only s gives 0, and s with one more gives 1.
  const auto others =
      std::count_if(connections.begin(), connections.end(), [&s](const TDbgpConnection* c) { return c != &s; });
  if (others == 0) RawForm->setWindowTitle(QStringLiteral("Raw DBGP (no engine connected)"));
}

void TDebuggerWindow::DoResume(TRun run) { session_->DoResume(run); }
void TDebuggerWindow::StepInto() { DoResume(TRun::StepInto); }
void TDebuggerWindow::StepOver() { DoResume(TRun::StepOver); }
void TDebuggerWindow::StepOut() { DoResume(TRun::StepOut); }
void TDebuggerWindow::Run() { DoResume(TRun::Run); }
void TDebuggerWindow::Stop() { DoResume(TRun::Stop); }
void TDebuggerWindow::RunToCaret() { session_->RunToCaret(); }
void TDebuggerWindow::ToggleBreakpointAtCaret() { session_->ToggleBreakpointAtCaret(); }
void TDebuggerWindow::ToggleBreakpoint(const std::string& filename, int line) { session_->ToggleBreakpoint(filename, line); }
void TDebuggerWindow::SetLogpoint(const std::string& filename, int line, const std::string& message) {
  session_->SetLogpoint(filename, line, message);
}
void TDebuggerWindow::DocumentShown() { session_->DocumentShown(); }
void TDebuggerWindow::DoEval() { session_->DoEval(); }
void TDebuggerWindow::DoEval(const std::string& expression) { session_->DoEval(expression); }
void TDebuggerWindow::UpdateConfig() { session_->UpdateConfig(); }
void TDebuggerWindow::ToggleListener() { session_->ToggleListener(); }
// Goes to the plugin rather than the session, unlike the commands above.
void TDebuggerWindow::EvalWordAtCaret() { plugin_.FuncEval(); }

// Read from the settings at each call, so a changed value counts from the next call on.
int TDebuggerWindow::ChildrenShown() { return plugin_.Config().max_children; }

void TDebuggerWindow::ShowRawConsole() {
  RawForm->show();
  RawForm->raise();
  RawForm->activateWindow();
}

// Replaces the whole list, including any Unix sockets set by SetListenEndpoints; the address is
// kept.
void TDebuggerWindow::SetListenPort(uint16_t port) { listener_->endpoints = {{{}, port}}; }

void TDebuggerWindow::SetListenEndpoints(const QHostAddress& address, const std::vector<TListenEndpoint>& endpoints) {
  listener_->address = address;
  listener_->endpoints = endpoints;
}

void TDebuggerWindow::SetProxy(const TProxySettings& proxy) { listener_->proxy = proxy; }

TProxyState TDebuggerWindow::ProxyState() const { return listener_->registration.State(); }

void TDebuggerWindow::ShowListenerState() {
  if (!ListenerState) return;
  const QString text = QString::fromStdString(listener_->StateText());
  ListenerState->setText(text);
  ListenerState->setToolTip(text);
  // A new text changes the room the label needs, so the row is shared out again.
  PlaceEngineRow();
}

// Shares the row between list and label. In a window 897 wide with a state text of 200, room is
// 897 - 344 - 6 - 200 = 347. A list that wants 500 gets 347, and the label starts at 697 with its
// full 200.
void TDebuggerWindow::PlaceEngineRow() {
  if (!EngineList || !ListenerState) return;
  constexpr int kLeft = 344;
  constexpr int kLeast = 145;
  constexpr int kGap = 6;
  constexpr int kRowHeight = 21;
  // The list takes what the listener's state leaves of the row, up to its
  // longest item; the state keeps room for its text. Measured here: a list
  // that sized itself to its items would do so behind the row's back.
  int widest = 0;
  for (int i = 0; i < EngineList->count(); ++i)
    widest = std::max(widest, EngineList->fontMetrics().horizontalAdvance(EngineList->itemText(i)));
  QStyleOptionComboBox option;
  option.initFrom(EngineList);
  // The style adds its frame and arrow to the text width, so the result is the size of the whole
  // control rather than of the text.
  const int wants = EngineList->style()
                        ->sizeFromContents(QStyle::CT_ComboBox, &option,
                                           QSize(widest, EngineList->fontMetrics().height()), EngineList)
                        .width();
  const int stateNeeds = ListenerState->sizeHint().width();
  const int room = width() - kLeft - kGap - stateNeeds;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. At a width of 500 with the same text, room is -50 and the list still gets 145.
  const int listWidth = std::clamp(wants, kLeast, std::max(kLeast, room));
  EngineList->setGeometry(kLeft, 0, listWidth, kRowHeight);
  const int stateLeft = kLeft + listWidth + kGap;
  // The label takes the rest of the row, but no less than its text needs; in a narrow window it
  // runs past the right edge instead of shrinking.
  ListenerState->setGeometry(stateLeft, 0, std::max(stateNeeds, width() - stateLeft), kRowHeight);
}

// While listening this is the port really bound, which matters when port 0 let the system choose.
// Otherwise it is the first TCP port set, skipping Unix sockets, so 0 can mean either a free
// choice or no TCP port at all.
uint16_t TDebuggerWindow::ListenPort() const {
  if (Listener->IsListening()) return Listener->Port();
  for (const TListenEndpoint& e : listener_->endpoints)
    if (!e.IsUnix()) return static_cast<uint16_t>(e.port);
  return 0;
}

bool TDebuggerWindow::IsListening() const { return Listener->IsListening(); }
TDbgpConnection* TDebuggerWindow::sock() const { return session_->sock(); }
TDbgpState TDebuggerWindow::state() const { return session_->state(); }

QSize TDebuggerWindow::sizeHint() const { return {897, 176}; }

void TDebuggerWindow::FormClose(TCloseAction& Action) {
  // The watch and tip answers still to come have nobody to show them.
  session_->DropPendingAnswers();
  Action = TCloseAction::caFree;
}

void TDebuggerWindow::ShowValueTip(const std::string& expression, std::function<void(const std::string&)> show) {
  session_->ShowValueTip(expression, std::move(show));
}

void TDebuggerWindow::EndValueTip() { session_->EndValueTip(); }

// No layout manages these controls, so each resize has to place the row and the dock area again.
// Resizing before the controls exist is harmless to the row, as PlaceEngineRow returns early.
void TDebuggerWindow::resizeEvent(QResizeEvent* event) {
  TNppDockingForm::resizeEvent(event);
  PlaceEngineRow();
  FitDockArea();
}
