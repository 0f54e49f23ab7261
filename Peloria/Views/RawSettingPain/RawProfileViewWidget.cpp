/*
 * Builds the pane's widgets once and from then on mirrors the state held by RawProfileView. The
 * two table models store no rows; they put each question to that object when Qt asks them. User
 * actions travel the other way, from button, disclosure, row and menu signals into its handlers.
 * Its changes come back through reloadTables(), which resets the models, sets ticks and
 * visibility, and ends in layoutPane(), the step that also runs on resize. Widget and models hold
 * plain references to the RawProfileView, so it has to stay alive while they are in use.
 */
#include "RawProfileViewWidget.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

#include "Common/Localizer.h"
#include "Common/UIUtility.h"
#include "Controller/CustomTableView.h"
#include "RawProfileLayout.h"

namespace {
constexpr int kTitleHeight = 22;
constexpr int kLabelHeight = 22;
constexpr int kButtonHeight = 28;
constexpr int kFooterHeight = 36;
// Sizes the frame of m_shootingChk only. The pixmap is not scaled to it, and m_customChk gets its
// size from the footer's own layout.
constexpr int kCheckSize = 16;

// None leaves the switch and yields a null pixmap. With no default label, a compiler that checks
// enum switches can point out a mark added later.
QPixmap CheckPixmap(ProfileCheckMark mark) {
    switch (mark) {
    case ProfileCheckMark::Check:
        return QPixmap::fromImage(UIUtility::image("CHECK"));
    case ProfileCheckMark::CheckWhite:
        return QPixmap::fromImage(UIUtility::image("CHECK_WHITE"));
    case ProfileCheckMark::None:
        break;
    }
    return QPixmap();
}

CustomTableView* MakeTable(QWidget* parent, QAbstractItemModel* model) {
    auto* table = new CustomTableView(parent);
    table->setModel(model);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    // Both tables, the user one too, take their row height from the layout code's constant, so
    // changing it there resizes the rows here as well.
    table->verticalHeader()->setDefaultSectionSize(static_cast<int>(RawProfileLayout::kCameraRowHeight));
    table->horizontalHeader()->setStretchLastSection(true);
    // Has to follow setModel(): without a model the header has no sections, and the width would be
    // ignored. The name column stretches over the rest, so a viewport 200 wide gives it 176.
    table->setColumnWidth(0, 24);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setShowGrid(false);
    table->setRowsChosenByUser(true);
    // Tables start disabled, as the reflect and copy buttons do; no method of this class changes
    // that later.
    table->setEnabled(false);
    return table;
}
} // namespace

RawProfileTableModel::RawProfileTableModel(RawProfileView& view, ProfileTable table, QObject* parent)
    : QAbstractTableModel(parent), m_view(view), m_table(table) {}

// Cells have no children, so a valid parent gives 0. The count is read live, but an attached table
// learns of a change only through reload().
int RawProfileTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_view.numberOfRows(m_table));
}

int RawProfileTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

// Any column other than 0, even one out of range, gets the name identifier.
QString RawProfileTableModel::columnIdentifier(int column) const {
    if (m_table == ProfileTable::User)
        return column == 0 ? QStringLiteral("ProfileCheck") : QStringLiteral("ProfileName");
    return column == 0 ? QStringLiteral("CustomSettingsCheck") : QStringLiteral("CustomName");
}

// Column 0 answers only the decoration role, column 1 only the text and its colour; other
// combinations end in the empty QVariant at the bottom.
QVariant RawProfileTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int64_t row = index.row();
    const bool user = m_table == ProfileTable::User;
    if (index.column() == 0 && role == Qt::DecorationRole) {
        const ProfileCheckMark mark = user ? m_view.userProfileCheck(row) : m_view.cameraProfileCheck(row);
        // An empty QVariant tells the delegate there is no decoration, whereas a null pixmap
        // wrapped in a QVariant would still count as a value.
        return mark == ProfileCheckMark::None ? QVariant() : QVariant(CheckPixmap(mark));
    }
    // The test on user comes first so that a camera row number is never looked up among the user
    // profiles. An unreadable user profile called "Portrait" shows as "Portrait", a space and the
    // localized mark, in the disabled text colour.
    const bool unreadable = user && m_view.isUserProfileUnreadable(row);
    if (index.column() == 1 && role == Qt::DisplayRole) {
        if (unreadable)
            return m_view.userProfileName(row) + QStringLiteral(" ") +
                   Localizer::text("RawProfile_UNREADABLE_MARK");
        return user ? m_view.userProfileName(row) : m_view.cameraProfileName(row);
    }
    if (index.column() == 1 && role == Qt::ForegroundRole && unreadable)
        return QPalette().color(QPalette::Disabled, QPalette::Text);
    return {};
}

// Nothing happens between the two calls because the rows live in m_view and have changed by then.
// The reset makes an attached table drop its selection and current index, which is why
// reloadTables() puts the focus frame back.
void RawProfileTableModel::reload() {
    beginResetModel();
    endResetModel();
}

RawProfileViewWidget::RawProfileViewWidget(RawProfileView& view, QWidget* parent)
    : QWidget(parent), m_view(view) {
    setObjectName("RawProfileView");
    // The chosen command runs once the menu has closed.
    connect(this, &RawProfileViewWidget::menuItemChosen, this, [this](ProfileMenuItem::Action action) {
        // The signal is emitted while contextMenuEvent() is still inside menu.exec(). Queuing lets
        // that call unwind first, and with this as context the action is dropped if the widget is
        // destroyed before it runs.
        QMetaObject::invokeMethod(
            this, [this, action] { m_view.performMenuAction(action); }, Qt::QueuedConnection);
    });
    m_userModel = new RawProfileTableModel(view, ProfileTable::User, this);
    m_cameraModel = new RawProfileTableModel(view, ProfileTable::Camera, this);
    m_rawProfileLabel = new QLabel(QStringLiteral(" ") + Localizer::text("RawProfile_RAW_PROFILE"), this);
    m_shootingChk = new QLabel(this);
    m_reflectButton = new QPushButton(Localizer::text("RawProfile_REFLECT_PHOTOGRAPHING_CONDITIONS"), this);
    m_reflectButton->setEnabled(false);
    m_userTitle = new QWidget(this);
    m_disclosureUser = new QToolButton(m_userTitle);
    m_disclosureUser->setCheckable(true);
    m_userProfileLabel = new QLabel(Localizer::text("RawProfile_USER_PROFILE"), m_userTitle);
    auto* userRow = new QHBoxLayout(m_userTitle);
    userRow->setContentsMargins(0, 0, 0, 0);
    userRow->addWidget(m_disclosureUser);
    userRow->addWidget(m_userProfileLabel, 1);
    m_userProfileView = MakeTable(this, m_userModel);
    m_cameraTitle = new QWidget(this);
    // The button and its label are children of the title band, so hiding m_cameraTitle in
    // reloadTables() takes both off the screen.
    m_disclosureCamera = new QToolButton(m_cameraTitle);
    m_disclosureCamera->setCheckable(true);
    m_cameraProfileLabel = new QLabel(Localizer::text("CAMERA_PROFILE_TITLE"), m_cameraTitle);
    auto* cameraRow = new QHBoxLayout(m_cameraTitle);
    cameraRow->setContentsMargins(0, 0, 0, 0);
    cameraRow->addWidget(m_disclosureCamera);
    cameraRow->addWidget(m_cameraProfileLabel, 1);
    m_cameraProfileView = MakeTable(this, m_cameraModel);
    m_footer = new QWidget(this);
    m_customProfileLabel = new QLabel(Localizer::text("RawProfile_CUSTOM_PROFILE"), m_footer);
    m_customChk = new QLabel(m_footer);
    m_copyButton = new QPushButton(Localizer::text("CAMERA_PROFILE_COPY_BUTTON"), m_footer);
    m_copyButton->setEnabled(false);
    auto* footerRow = new QHBoxLayout(m_footer);
    footerRow->addWidget(m_customChk);
    footerRow->addWidget(m_customProfileLabel, 1);
    footerRow->addWidget(m_copyButton);

    // Reached by Tab; a click leaves the focus where it was, so the arrow keys still step the strip.
    for (QPushButton* button : {m_reflectButton, m_copyButton})
        button->setFocusPolicy(Qt::TabFocus);
    connect(m_reflectButton, &QPushButton::clicked, this, [this] { m_view.onPushPhotographingCondition(); });
    connect(m_copyButton, &QPushButton::clicked, this, [this] { m_view.onPushCustomSettingsCopy(); });
    // Disclosure triangles: right when the list is closed, down when it is open.
    for (QToolButton* disclosure : {m_disclosureUser, m_disclosureCamera}) {
        disclosure->setAutoRaise(true);
        disclosure->setArrowType(Qt::RightArrow);
        connect(disclosure, &QToolButton::toggled, disclosure,
                [disclosure](bool on) { disclosure->setArrowType(on ? Qt::DownArrow : Qt::RightArrow); });
    }
    // The starting state is set after the arrow handler is connected but before the handlers that
    // call m_view. A stored true therefore turns the arrow down without being reported back as a
    // user action.
    m_disclosureUser->setChecked(view.disclosureUserProfile());
    m_disclosureCamera->setChecked(view.disclosureCameraProfile());
    connect(m_disclosureUser, &QToolButton::toggled, this,
            [this](bool on) { m_view.onPushDisclosureUserProfile(on); });
    connect(m_disclosureCamera, &QToolButton::toggled, this,
            [this](bool on) { m_view.onPushDisclosureCameraProfile(on); });
    // A row is applied when the user chooses it, by a left click or by Return, Enter or Space on the
    // row with the focus frame; moving through the list, a reload or a right press applies nothing.
    const auto gate = [this](CustomTableView* table, ProfileTable which) {
        // The table kind is captured by value because the connection outlives this lambda's call.
        connect(table, &CustomTableView::rowChosen, this,
                [this, which](int row) { m_view.tableViewSelectionDidChange(which, row); });
    };
    gate(m_userProfileView, ProfileTable::User);
    gate(m_cameraProfileView, ProfileTable::Camera);
    // A right press only opens the row's menu.
    for (CustomTableView* table : {m_userProfileView, m_cameraProfileView})
        table->viewport()->installEventFilter(this);
    // A click on the caption opens or closes the list as its disclosure button does.
    m_userProfileLabel->installEventFilter(this);
    setViewColor();
    // Comes last because it hands m_view the interface through which reloadTables() and the other
    // overrides can be called, and those need the finished widgets.
    view.setUi(this);
}

// Reads both table pointers for every watched event, so the filters may be installed only after
// both tables exist.
bool RawProfileViewWidget::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the event from the viewport, so neither the selection nor the focus
    // frame moves. Double clicks are listed because the second of two quick right presses arrives
    // as that type. The context menu event is a separate type and still passes.
    if ((watched == m_userProfileView->viewport() || watched == m_cameraProfileView->viewport()) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        return true;
    // The click counts on release, and only inside the caption: on one 80 wide, a press that
    // slides to x = 95 before release does nothing.
    if (watched == m_userProfileLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        m_userProfileLabel->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        m_view.onClickUserProfileLabel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RawProfileViewWidget::setViewColor() {
    UIUtility::setGray120BackgroundColor(m_rawProfileLabel);
    UIUtility::setGray110BackgroundColor(m_userProfileView);
    // An item view fills its viewport from the Base role, so that role gets the same grey.
    // Starting from a copy of the table's present palette keeps the other roles as they are.
    QPalette list = m_userProfileView->palette();
    list.setColor(QPalette::Base, UIUtility::grayColor(110));
    m_userProfileView->setPalette(list);
    for (QWidget* band : {m_userTitle, m_cameraTitle, m_footer})
        UIUtility::setGray90BackgroundColor(band);
    QFont title = m_reflectButton->font();
    title.setPixelSize(14);
    m_reflectButton->setFont(title);
    // The separate disabled rule is needed because the white of the general rule would otherwise
    // cover the disabled state too. No font is named here, so the 14 pixel size set above holds.
    m_reflectButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgb(110, 110, 110); color: white; text-align: left; "
                       "border: none; padding: 2px 6px; }"
                       "QPushButton:disabled { color: rgb(170, 170, 170); }"));
    m_copyButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgb(70, 70, 70); border: 1px solid rgb(60, 60, 60); "
                       "color: white; padding: 2px 10px; }"
                       "QPushButton:disabled { color: rgb(130, 130, 130); }"));
}

void RawProfileViewWidget::reloadTables() {
    // The focus frame stays on its row through the reload, so the keys go on from there.
    const auto reload = [](CustomTableView* table, RawProfileTableModel* model) {
        // The reset invalidates this index, so only its row and column numbers are used
        // afterwards, to ask the model for a new one.
        const QModelIndex frame = table->currentIndex();
        model->reload();
        // If the list shrinks from five rows to three, a frame on row 4 is not restored. The frame
        // follows the row number, not the profile, and NoUpdate moves it without selecting
        // anything.
        if (frame.isValid() && frame.row() < model->rowCount())
            table->selectionModel()->setCurrentIndex(model->index(frame.row(), frame.column()),
                                                     QItemSelectionModel::NoUpdate);
    };
    reload(m_userProfileView, m_userModel);
    reload(m_cameraProfileView, m_cameraModel);
    const ProfileCheckMark mark =
        m_view.checkMarksWhite() ? ProfileCheckMark::CheckWhite : ProfileCheckMark::Check;
    m_shootingChk->setPixmap(CheckPixmap(mark));
    m_customChk->setPixmap(CheckPixmap(mark));
    m_shootingChk->setHidden(m_view.shootingProfileChkHidden());
    m_customChk->setHidden(m_view.customProfileChkHidden());
    m_customProfileLabel->setHidden(false);
    // A differing state makes setChecked() emit toggled, which turns the arrow and also calls
    // onPushDisclosureUserProfile() with the value m_view already holds. If that leads back here
    // with the value unchanged, the test ends the loop.
    if (m_disclosureUser->isChecked() != m_view.disclosureUserProfile())
        m_disclosureUser->setChecked(m_view.disclosureUserProfile());
    m_userProfileView->setHidden(m_view.userProfileListHidden());
    m_cameraTitle->setHidden(m_view.cameraProfileTitleHidden());
    m_cameraProfileView->setHidden(m_view.cameraProfileListHidden());
    // Runs last because a new camera row count or an opened or closed list can move the frames
    // although the pane's size, and so resizeEvent(), is not involved.
    layoutPane();
}

// Clears the highlight but keeps the current index, and so the focus frame. The selection model's
// signals are blocked until return, so nothing connected to it reacts to the clearing.
void RawProfileViewWidget::deselectRow(ProfileTable table) {
    CustomTableView* view = table == ProfileTable::User ? m_userProfileView : m_cameraProfileView;
    QSignalBlocker quiet(view->selectionModel());
    view->clearSelection();
}

void RawProfileViewWidget::showRefusedRow(ProfileTable table) {
    deselectRow(table);
    const bool user = table == ProfileTable::User;
    CustomTableView* view = user ? m_userProfileView : m_cameraProfileView;
    RawProfileTableModel* model = user ? m_userModel : m_cameraModel;
    // The frame goes back to the file's own tick, or off the list when none is ticked.
    QModelIndex ticked;
    // Stops at the first ticked row: with ticks on rows 2 and 3, the index becomes row 2, column
    // 1. With no tick it stays invalid, and making that current removes the frame.
    for (int row = 0; row < model->rowCount() && !ticked.isValid(); ++row)
        if ((user ? m_view.userProfileCheck(row) : m_view.cameraProfileCheck(row)) != ProfileCheckMark::None)
            ticked = model->index(row, 1);
    // A second blocker is needed because the one in deselectRow() ended when that call returned.
    QSignalBlocker quiet(view->selectionModel());
    view->selectionModel()->setCurrentIndex(ticked, QItemSelectionModel::NoUpdate);
}

// Both lists get the same query, so they refuse together. Whatever it captures must stay valid for
// as long as the tables may call it.
void RawProfileViewWidget::setChoiceRefusedQuery(const std::function<bool()>& query) {
    m_userProfileView->setChoiceRefusedQuery(query);
    m_cameraProfileView->setChoiceRefusedQuery(query);
}

// The pane has no QLayout of its own; only the title bands and the footer do. Its direct children
// are placed by layoutPane() alone.
void RawProfileViewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPane();
}

void RawProfileViewWidget::layoutPane() {
    RawProfileLayout::Input in;
    in.width = width();
    in.height = height();
    in.rawProfileLabelHeight = kLabelHeight;
    in.reflectButtonHeight = kButtonHeight;
    in.userTitleHeight = kTitleHeight;
    in.cameraTitleHeight = kTitleHeight;
    in.footerHeight = kFooterHeight;
    in.shootingCheckWidth = kCheckSize;
    in.shootingCheckHeight = kCheckSize;
    // Visibility is taken from m_view rather than from the widgets, so the frames do not depend on
    // setHidden() having been called first.
    in.userListHidden = m_view.userProfileListHidden();
    in.cameraListHidden = m_view.cameraProfileListHidden();
    in.cameraSlots = m_view.numberOfRows(ProfileTable::Camera);
    const RawProfileLayout::Frames frames = RawProfileLayout::resizeSubviews(in);
    // The frames count from the bottom; widgets from the top.
    const auto place = [this](QWidget* widget, const RawProfileLayout::Rect& rect) {
        // In a pane 400 high, a frame with y = 0 and height 36 gets the top 400 - 0 - 36 = 364 and
        // so ends on the bottom edge.
        widget->setGeometry(static_cast<int>(rect.x), static_cast<int>(height() - rect.y - rect.height),
                            static_cast<int>(rect.width), static_cast<int>(rect.height));
    };
    place(m_rawProfileLabel, frames.rawProfileLabel);
    place(m_shootingChk, frames.shootingProfileChk);
    place(m_reflectButton, frames.reflectButton);
    place(m_userTitle, frames.userProfileTitleView);
    place(m_userProfileView, frames.userProfileScrollView);
    place(m_cameraTitle, frames.cameraProfileTitleView);
    place(m_cameraProfileView, frames.cameraProfileScrollView);
    place(m_footer, frames.footerView);
}

// Gives -1 for a hidden table, a point outside the viewport, or the empty space below the last
// row. The rectangle test matters because the table's rowAt() looks at y alone and would accept a
// point beside the list or a row scrolled out of sight.
int RawProfileViewWidget::rowAt(CustomTableView* table, const QPoint& globalPoint) {
    if (table->isHidden())
        return -1;
    const QPoint local = table->viewport()->mapFromGlobal(globalPoint);
    if (!table->viewport()->rect().contains(local))
        return -1;
    return table->rowAt(local.y());
}

// The same point is tried on both tables, camera first to match the argument order, and a miss is
// passed on as -1. An empty answer means no menu opens.
void RawProfileViewWidget::contextMenuEvent(QContextMenuEvent* event) {
    const std::vector<ProfileMenuItem> items = m_view.menuForEvent(
        rowAt(m_cameraProfileView, event->globalPos()), rowAt(m_userProfileView, event->globalPos()));
    if (items.empty())
        return;
    QMenu menu(this);
    for (const ProfileMenuItem& item : items) {
        QAction* action = menu.addAction(Localizer::text(item.key));
        // The action is copied into the handler, so it does not depend on the loop's item.
        connect(action, &QAction::triggered, this,
                [this, chosen = item.action] { emit menuItemChosen(chosen); });
    }
    // Blocks until the menu closes. The menu lives on the stack, so it and its actions are gone on
    // return and do not pile up under the widget.
    menu.exec(event->globalPos());
}
