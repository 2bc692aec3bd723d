// The main debugger window: its controls, and each event wired to the
// session controller in one line.
#include "session/MainForm.h"

#include <algorithm>

#include <QComboBox>
#include <QMainWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

#include "protocol/DbgpConnection.h"
#include "session/DbgpListener.h"
#include "session/DebugSession.h"
#include "host/nppplugin.h"
#include "session/MainFormViews.h"
#include "session/NppEditorPort.h"
#include "session/SessionStore.h"
#include "session/SessionTables.h"
#include "session/ToolbarIcons.h"
#include "windows/DebugInspectorForm.h"
#include "windows/DebugRawForm.h"
#include "windows/DebugVarForms.h"

namespace {

// Makes a 25 by 25 tool button owned by parent, disabled until something enables it. Neighbours
// are placed 24 apart, so their borders share one pixel column: a button at 0 covers 0 to 24 and
// the next starts at 24.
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

// Unlike a picture button this one starts enabled, so listening can be turned on before there is
// any engine.
QPushButton* TextButton(QWidget* parent, const char* name, int x, int width, const char* caption) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(x, 0, width, 25);
  return b;
}

}  // namespace

// The order matters: the listener is built with messages_, the session with the editor, views,
// listener and messages, and WireListener's handlers reach the session through this form. The
// controls exist before the first SetState.
TNppDockingForm1::TNppDockingForm1(TNppPlugin* NppParent, IDebuggerPlugin& plugin)
    : TNppDockingForm(NppParent), plugin_(plugin) {
  setObjectName("NppDockingForm1");
  setWindowTitle("Vireo");
  resize(sizeHint());
  messages_ = std::make_unique<TMainFormMessages>(*this);
  editor_ = std::make_unique<TNppEditorPort>(plugin.Host());
  views_ = std::make_unique<TMainFormViews>(*this);
  ServerSocket1 = new TDbgpListener(*messages_, this);
  ServerSocket1->setObjectName("ServerSocket1");
  listener_ = std::make_unique<TMainFormListener>(*ServerSocket1);
  session_ = std::make_unique<TDebugSession>(plugin, *editor_, *views_, *listener_, *messages_);
  store_ = std::make_unique<TSessionStore>(plugin.Host().GetPluginsConfigDir().toStdString(), *messages_);
  CreateControls();
  WireListener();
  FormCreate();
  session_->SetState(TDbgpState::dsStopped);
}

TNppDockingForm1::~TNppDockingForm1() {
  // Connections end silently here: no window is left to show their end.
  ServerSocket1->OnDisconnected(nullptr);
  // Both handlers are cleared before Shutdown, so neither MarkEndedEngine nor the session is
  // called back while the connections are taken down.
  ServerSocket1->OnDataArrived(nullptr);
  session_->Shutdown(ServerSocket1->Connections());
  // The listener is a child of this form. Left to Qt, it would be deleted only in the base
  // destructor, after the messages_ it was built with is gone.
  delete ServerSocket1;
  ServerSocket1 = nullptr;
}

// Lays the controls out in one row at fixed positions: the tool buttons end at 225, the listener
// button covers 232 to 289, the raw button 296 to 329 and the engine list 344 to 489. The list
// starts with just the disconnected entry.
void TNppDockingForm1::CreateControls() {
  BitBtnStepInto = PictureButton(this, "BitBtnStepInto", 0, "Step into", TToolbarPicture::StepInto);
  BitBtnStepOver = PictureButton(this, "BitBtnStepOver", 24, "Step over", TToolbarPicture::StepOver);
  BitBtnStepOut = PictureButton(this, "BitBtnStepOut", 48, "Step out", TToolbarPicture::StepOut);
  BitBtnRunTo = PictureButton(this, "BitBtnRunTo", 72, "Run to cursor", TToolbarPicture::RunTo);
  BitBtnRun = PictureButton(this, "BitBtnRun", 96, "Run", TToolbarPicture::Run);
  BitBtnStop = PictureButton(this, "BitBtnStop", 120, "Stop", TToolbarPicture::Stop);
  BitBtnBreakpoint = PictureButton(this, "BitBtnBreakpoint", 168, "Toggle breakpoint", TToolbarPicture::Breakpoint);
  BitBtnEval = PictureButton(this, "BitBtnEval", 200, "Eval", TToolbarPicture::Eval);
  BitBtnClose = TextButton(this, "BitBtnClose", 232, 57, "Turn ON");
  BitBtnRaw = TextButton(this, "BitBtnRaw", 296, 33, "DBG");
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setGeometry(344, 0, 145, 21);
  ComboBox1->setEditable(false);
  ComboBox1->addItem(kDisconnectedItem);
  ComboBox1->setToolTip(kDisconnectedItem);

  connect(BitBtnStepInto, &QToolButton::clicked, this, [this] { BitBtnStepIntoClick(); });
  connect(BitBtnStepOver, &QToolButton::clicked, this, [this] { BitBtnStepOverClick(); });
  connect(BitBtnStepOut, &QToolButton::clicked, this, [this] { BitBtnStepOutClick(); });
  connect(BitBtnRunTo, &QToolButton::clicked, this, [this] { RunToCaret(); });
  connect(BitBtnRun, &QToolButton::clicked, this, [this] { BitBtnRunClick(); });
  connect(BitBtnStop, &QToolButton::clicked, this, [this] { BitBtnStopClick(); });
  connect(BitBtnBreakpoint, &QToolButton::clicked, this, [this] { ToggleBreakpointAtCaret(); });
  connect(BitBtnEval, &QToolButton::clicked, this, [this] { BitBtnEvalClick(); });
  connect(BitBtnClose, &QPushButton::clicked, this, [this] { ToggleListener(); });
  connect(BitBtnRaw, &QPushButton::clicked, this, [this] { BitBtnRawClick(); });
  // Qt sends activated only for a choice the user makes, so filling the list or changing its index
  // in code does not switch engines.
  connect(ComboBox1, &QComboBox::activated, this, [this](int index) { session_->SelectConnection(index); });
}

void TNppDockingForm1::WireListener() {
  ServerSocket1->OnConnectionMade([this](TDbgpConnection& s) { session_->ConnectionMade(s); });
  ServerSocket1->OnAccepted([this](TDbgpConnection& s) {
    // Takes back the "no engine connected" title that MarkEndedEngine sets when the last engine
    // goes.
    DebugRawForm1->setWindowTitle(QStringLiteral("Raw DBGP"));
    session_->EngineAccepted(s);
  });
  ServerSocket1->OnDataArrived([this](TDbgpConnection& s) { session_->EngineDataArrived(s); });
  ServerSocket1->OnDisconnected([this](TDbgpConnection& s) {
    // This comes before the session handles the end: MarkEndedEngine asks sock() whether this
    // engine is the active one, and afterwards the session may name another.
    MarkEndedEngine(s);
    session_->EngineDisconnected(s);
  });
  ServerSocket1->OnSocketError([this](TDbgpConnection& s, int& code) { session_->EngineError(s, code); });
}

// Changes only the titles of windows whose values came from s. Eval windows belong to the engine
// that answered them, so with two engines connected the end of the inactive one retitles its own
// eval windows and their inspectors, and nothing else.
void TNppDockingForm1::MarkEndedEngine(const TDbgpConnection& s) {
  const QString ended = QStringLiteral(" (from an ended session)");
  const bool wasActive = sock() == &s;
  for (TDebugVarForm* eval : findChildren<TDebugVarForm*>(QStringLiteral("EvalVarForm"))) {
    // The property holds the engine's address as a number. It is only compared, never turned back
    // into a pointer, so it may outlast the connection it names.
    if (eval->property(kEngineOfValues).value<quintptr>() != reinterpret_cast<quintptr>(&s)) continue;
    eval->setWindowTitle(QStringLiteral("Eval") + ended);
    for (TDebugInspectorForm1* inspector : eval->findChildren<TDebugInspectorForm1*>())
      inspector->setWindowTitle(QStringLiteral("Inspector") + ended);
  }
  // The contexts and watches show the active engine's values, and so do
  // the inspectors opened from them.
  if (wasActive) {
    // findChildren searches all levels, so it also finds the inspectors under eval windows. Those
    // are passed over: they were retitled above if they show values of s, and otherwise belong to
    // another engine.
    for (TDebugInspectorForm1* inspector : findChildren<TDebugInspectorForm1*>())
      if (inspector->parent() == nullptr || inspector->parent()->objectName() != QStringLiteral("EvalVarForm"))
        inspector->setWindowTitle(QStringLiteral("Inspector") + ended);
  }
  // The listener may still list s during this event, so s is left out of the count: with only s
  // listed, others is 0 and the title changes.
  const std::vector<TDbgpConnection*> connections = ServerSocket1->Connections();
  const auto others =
      std::count_if(connections.begin(), connections.end(), [&s](const TDbgpConnection* c) { return c != &s; });
  if (others == 0) DebugRawForm1->setWindowTitle(QStringLiteral("Raw DBGP (no engine connected)"));
}

void TNppDockingForm1::DoResume(TRun run) { session_->DoResume(run); }
void TNppDockingForm1::BitBtnStepIntoClick() { DoResume(TRun::StepInto); }
void TNppDockingForm1::BitBtnStepOverClick() { DoResume(TRun::StepOver); }
void TNppDockingForm1::BitBtnStepOutClick() { DoResume(TRun::StepOut); }
void TNppDockingForm1::BitBtnRunClick() { DoResume(TRun::Run); }
void TNppDockingForm1::BitBtnStopClick() { DoResume(TRun::Stop); }
void TNppDockingForm1::RunToCaret() { session_->RunToCaret(); }
void TNppDockingForm1::ToggleBreakpointAtCaret() { session_->ToggleBreakpointAtCaret(); }
void TNppDockingForm1::ToggleBreakpoint(const std::string& filename, int line) { session_->ToggleBreakpoint(filename, line); }
void TNppDockingForm1::DocumentShown() { session_->DocumentShown(); }
void TNppDockingForm1::DoEval() { session_->DoEval(); }
void TNppDockingForm1::DoEval(const std::string& expression) { session_->DoEval(expression); }
void TNppDockingForm1::UpdateConfig() { session_->UpdateConfig(); }
void TNppDockingForm1::ToggleListener() { session_->ToggleListener(); }
void TNppDockingForm1::BitBtnEvalClick() { plugin_.FuncEval(); }

// show alone does not bring forward a window that is already open behind others, hence raise and
// activateWindow.
void TNppDockingForm1::BitBtnRawClick() {
  DebugRawForm1->show();
  DebugRawForm1->raise();
  DebugRawForm1->activateWindow();
}

void TNppDockingForm1::SetListenPort(uint16_t port) { listener_->port = port; }

// While listening, the port is the socket's own, so a port given to SetListenPort in that time
// does not show here until listening stops.
uint16_t TNppDockingForm1::ListenPort() const {
  return ServerSocket1->IsListening() ? ServerSocket1->Port() : listener_->port;
}

bool TNppDockingForm1::IsListening() const { return ServerSocket1->IsListening(); }
TDbgpConnection* TNppDockingForm1::sock() const { return session_->sock(); }
TDbgpState TNppDockingForm1::state() const { return session_->state(); }

QSize TNppDockingForm1::sizeHint() const { return {897, 176}; }

void TNppDockingForm1::FormClose(TCloseAction& Action) {
  // The watch and tip answers still to come have nobody to show them.
  session_->DropPendingAnswers();
  Action = TCloseAction::caFree;
}

void TNppDockingForm1::ShowValueTip(const std::string& expression, std::function<void(const std::string&)> show) {
  session_->ShowValueTip(expression, std::move(show));
}

void TNppDockingForm1::EndValueTip() { session_->EndValueTip(); }

// Qt has already set the new size when this event comes, so FormResize can read it from the form.
void TNppDockingForm1::resizeEvent(QResizeEvent* event) {
  TNppDockingForm::resizeEvent(event);
  FormResize();
}
