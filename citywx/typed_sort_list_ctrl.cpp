#include "citywx/typed_sort_list_ctrl.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <numeric>

#include "citywx/column_sort_key.h"
#include "citywx/list_rows_model.h"
#include "weather/display_text.h"

namespace {

// Every row is one line of the list's font high; the rows are drawn by the list itself (drawRow).
class FixedRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A font 13 pixels high gives rows of 17. The width of 0 carries no information, which is why
    // AutoSizeColumn measures the texts itself.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {0, option.fontMetrics.height() + 4};
    }
};

}  // namespace

CTypedSortListCtrl::CTypedSortListCtrl(QWidget* parent)
    : QTreeView(parent), model_(new CListRowsModel(this)) {
    setModel(model_);
    setItemDelegate(new FixedRowDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideRight);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(false);
    header()->setMinimumSectionSize(0);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // sectionClicked comes only for the left button.
    connect(header(), &QHeaderView::sectionClicked, this, &CTypedSortListCtrl::OnHeaderClicked);
}

CTypedSortListCtrl::~CTypedSortListCtrl() = default;

int CTypedSortListCtrl::InsertColumn(int column, const QString& title, int width, Qt::Alignment alignment) {
    // The model may clamp the column, so the width below is set on the index it returns. Vertical
    // alignment bits are dropped, as drawRow centres the text vertically.
    const int index = model_->InsertColumn(column, title, alignment & Qt::AlignHorizontal_Mask);
    setColumnWidth(index, width);
    return index;
}

int CTypedSortListCtrl::GetColumnCount() const {
    return model_->columnCount();
}
int CTypedSortListCtrl::GetColumnWidth(int column) const {
    return columnWidth(column);
}
int CTypedSortListCtrl::InsertItem(int row, std::string_view text) {
    return model_->InsertRow(row, text);
}

bool CTypedSortListCtrl::SetItemText(int row, int column, std::string_view text) {
    return model_->SetText(row, column, text);
}

std::string CTypedSortListCtrl::GetItemText(int row, int column) const {
    return model_->Text(row, column);
}
bool CTypedSortListCtrl::SetItemData(int row, int data) {
    return model_->SetItemData(row, data);
}
int CTypedSortListCtrl::GetItemData(int row) const {
    return model_->ItemData(row);
}
int CTypedSortListCtrl::GetItemCount() const {
    return model_->rowCount();
}
void CTypedSortListCtrl::DeleteAllItems() {
    model_->RemoveAllRows();
}

void CTypedSortListCtrl::SelectItem(int row) {
    if (row < 0 || row >= GetItemCount()) {
        // An index outside the list, such as -1, serves to deselect. The current index is not
        // reset by this.
        selectionModel()->clearSelection();
        return;
    }
    // Makes the row both current and selected, so the focus frame and the highlight fall on the
    // same row.
    selectionModel()->setCurrentIndex(model_->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CTypedSortListCtrl::SetRedraw(bool on) {
    // Calls do not nest: one SetRedraw(true) turns painting on again, however many calls turned it
    // off.
    setUpdatesEnabled(on);
    if (on) viewport()->update();
}

bool CTypedSortListCtrl::SetColumnTypes(std::span<const unsigned char> codes) {
    // Cleared before the check, so a refused table leaves no types at all and header clicks do
    // nothing until a valid one is set.
    columnTypes_.clear();
    if (std::any_of(codes.begin(), codes.end(), [](unsigned char code) { return code > kLastColumnType; })) {
        return false;
    }
    columnTypes_.assign(codes.begin(), codes.end());
    return true;
}

bool CTypedSortListCtrl::EnableSort(bool on) {
    return std::exchange(sortEnabled_, on);
}

int CTypedSortListCtrl::SetHighlightExtent(int extent) {
    const int previous = highlightExtent_;
    // Extents are 0 for the first column's text, 1 for all columns and 2 for up to the viewport's
    // right edge; another value changes nothing.
    if (extent < 0 || extent > 2) return previous;
    highlightExtent_ = extent;
    viewport()->update();
    return previous;
}

void CTypedSortListCtrl::SortByColumn(int column, bool ascending) {
    // The header click below turns the direction back to the one asked for.
    sortColumn_ = column;
    // SortByColumn(3, true) stores false here and the click handler flips it to true. A user's
    // next click on that header then sorts descending.
    sortAscending_ = !ascending;
    OnHeaderClicked(column);
}

void CTypedSortListCtrl::OnHeaderClicked(int column) {
    if (!sortEnabled_) return;
    // A column without a type (none set, or beyond the table) cannot be compared: the click does nothing.
    if (column < 0 || column >= static_cast<int>(columnTypes_.size())) return;
    // A newly chosen column starts ascending; another click on the same column reverses the
    // direction.
    sortAscending_ = column != sortColumn_ ? true : !sortAscending_;
    sortColumn_ = column;
    SortRows(column, sortAscending_);
}

void CTypedSortListCtrl::SortRows(int column, bool ascending) {
    const unsigned char type = columnTypes_[column];
    const int count = GetItemCount();
    // Each row's key is made once; the comparisons then read only the keys. The keys view the rows' texts,
    // which stay where they are until Reorder below.
    std::vector<ColumnSortKey> keys;
    keys.reserve(count);
    for (int row = 0; row < count; ++row)
        keys.push_back(MakeColumnSortKey(type, model_->Text(row, column), reference_));
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // A stable sort with a strict comparison: ties keep their order in both directions.
    if (ascending) {
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return CompareColumnSortKeys(type, keys[a], keys[b]) < 0; });
    } else {
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return CompareColumnSortKeys(type, keys[b], keys[a]) < 0; });
    }
    keys.clear();
    model_->Reorder(order);
}

void CTypedSortListCtrl::AutoSizeColumn(int column) {
    const bool wasEnabled = updatesEnabled();
    setUpdatesEnabled(false);
    const int first = column < 0 ? 0 : column;
    const int last = column < 0 ? GetColumnCount() - 1 : std::min(column, GetColumnCount() - 1);
    const int count = GetItemCount();
    for (int k = first; k <= last; ++k) {
        int widest = 0;
        for (int row = 0; row < count; ++row) {
            const std::string& text = model_->Text(row, k);
            if (!text.empty()) widest = std::max(widest, TextWidth(text));
        }
        FitColumn(k, widest);
    }
    setUpdatesEnabled(wasEnabled);
}

int CTypedSortListCtrl::TextWidth(std::string_view text) const {
    return fontMetrics().horizontalAdvance(DataTextToQString(text));
}

void CTypedSortListCtrl::FitColumn(int column, int widestText) {
    if (column < 0 || column >= GetColumnCount()) return;
    // Room for the margins the row drawing keeps around the text, so the widest text shows whole; and never
    // narrower than the column's title, which is translated and may be the longest text of the column.
    const int offset = TextOffset();
    const int margins = column == 0 ? offset / 2 + offset : 2 * offset;
    const int fitted = std::max(widestText + margins, header()->sectionSizeHint(column));
    setColumnWidth(column, fitted + (column == 0 ? 5 : 0));
}

int CTypedSortListCtrl::GetFirstSelectedItem() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    // Callers treat -1 as "nothing selected".
    if (selected.isEmpty()) return -1;
    int lowest = selected.front().row();
    for (const QModelIndex& index : selected) lowest = std::min(lowest, index.row());
    return lowest;
}

void CTypedSortListCtrl::SetReferenceTime(const QDateTime& reference) {
    reference_ = reference;
}

void CTypedSortListCtrl::SetShowSelectionAlways(bool on) {
    showSelectionAlways_ = on;
    viewport()->update();
}

QColor CTypedSortListCtrl::RowFillColour(int row, bool highlighted) const {
    // The highlight wins over the stripe. Both palette lookups use the active group, so the
    // colours stay the same when the window is inactive.
    if (highlighted) return palette().color(QPalette::Active, QPalette::Highlight);
    if (row % 2 == 0) return {255, 255, 153};
    return palette().color(QPalette::Active, QPalette::Base);
}

bool CTypedSortListCtrl::IsRowHighlighted(int row) const {
    // Qt has no drop highlight here (the list takes no drops): selected, and focused or always shown.
    if (!selectionModel()->isRowSelected(row, {})) return false;
    return hasFocus() || showSelectionAlways_;
}

QColor CTypedSortListCtrl::RowFill(int row) const {
    return RowFillColour(row, IsRowHighlighted(row));
}

QRect CTypedSortListCtrl::HighlightRect(int row) const {
    // A row that does not exist has no valid cell rectangle, and the result is then a null
    // rectangle.
    const QRect cell = visualRect(model_->index(row, 0));
    if (!cell.isValid()) return {};
    return HighlightRectOf(row, RowBounds(row, cell.top(), cell.height()));
}

int CTypedSortListCtrl::TextOffset() const {
    return 2 * fontMetrics().horizontalAdvance(QLatin1Char(' '));
}

QRect CTypedSortListCtrl::RowBounds(int, int top, int height) const {
    // The left edge is negative once the list is scrolled sideways: scrolled by 40 pixels, a row
    // starts at -40.
    return {header()->sectionViewportPosition(0), top, header()->length(), height};
}

QRect CTypedSortListCtrl::HighlightRectOf(int row, const QRect& bounds) const {
    const QRect label(bounds.left(), bounds.top(), columnWidth(0), bounds.height());
    switch (highlightExtent_) {
        case 0: {
            QRect rect = label;
            const int textRight = label.left() +
                                  fontMetrics().horizontalAdvance(DataTextToQString(model_->Text(row, 0))) +
                                  TextOffset();
            if (textRight < label.left() + label.width()) rect.setWidth(textRight - label.left());
            return rect;
        }
        case 1:
            return bounds;
        case 2:
            return {label.left(), bounds.top(), std::max(0, viewport()->width() - label.left()),
                    bounds.height()};
        default:
            return label;
    }
}

void CTypedSortListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const int row = index.row();
    painter->save();
    const bool highlighted = IsRowHighlighted(row);
    QRect bounds = RowBounds(row, option.rect.top(), option.rect.height());
    const QRect highlight = HighlightRectOf(row, bounds);
    const QFontMetrics metrics = fontMetrics();
    const int offset = TextOffset();

    painter->fillRect(highlight, RowFillColour(row, highlighted));
    painter->setPen(
        palette().color(QPalette::Active, highlighted ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(font());

    auto drawCell = [&](const QRect& textRect, int column) {
        const std::string& bytes = model_->Text(row, column);
        if (bytes.empty() || textRect.width() <= 0) return;
        // Cut only a text wider than its cell as the columns are fitted (TextWidth): elidedText measures
        // differently and would cut the widest text of a fitted column by a fraction of a pixel.
        QString text = DataTextToQString(bytes);
        if (metrics.horizontalAdvance(text) > textRect.width()) {
            text = metrics.elidedText(text, Qt::ElideRight, textRect.width());
        }
        const Qt::Alignment horizontal = model_->ColumnAlignment(column) & Qt::AlignHorizontal_Mask;
        // Plain text: no mnemonic processing, one line, vertically centred.
        painter->drawText(textRect,
                          Qt::TextSingleLine | Qt::AlignVCenter | (horizontal ? horizontal : Qt::AlignLeft),
                          text);
    };

    const QRect cell0(bounds.left(), bounds.top(), columnWidth(0), bounds.height());
    painter->setClipRect(cell0);
    drawCell(cell0.adjusted(offset / 2, 0, -offset, 0), 0);

    if (highlight.right() > bounds.right()) bounds.setRight(highlight.right());
    painter->setClipRect(bounds);
    int left = cell0.left() + cell0.width();
    for (int column = 1; column < GetColumnCount(); ++column) {
        const QRect cell(left, bounds.top(), columnWidth(column), bounds.height());
        drawCell(cell.adjusted(offset, 0, -offset, 0), column);
        left += cell.width();
    }
    painter->setClipping(false);

    if (hasFocus() && currentIndex().isValid() && currentIndex().row() == row) {
        // A dotted outline only: the style's focus frame fills its inside and would tint the row's colour.
        painter->setPen(
            QPen(palette().color(QPalette::Active, highlighted ? QPalette::HighlightedText : QPalette::Text),
                 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(highlight.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

void CTypedSortListCtrl::focusInEvent(QFocusEvent* event) {
    // The base class goes first, so its own focus handling is finished when FocusGained reaches a
    // receiver that reads the selection.
    QTreeView::focusInEvent(event);
    // Highlights depend on the focus.
    viewport()->update();
    emit FocusGained();
}

void CTypedSortListCtrl::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void CTypedSortListCtrl::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Sent before the key travels on, so a receiver can act on the selected row before the default
    // button closes the dialog.
    if (isReturn) emit ReturnPressed();
    QTreeView::keyPressEvent(event);
    // The dialog's default button gets Return next.
    if (isReturn) event->ignore();
}

void CTypedSortListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    // Qt delivers a double click as press, release, double click, release, so receivers get
    // ItemClicked both before and after ItemDoubleClicked.
    if (event->button() == Qt::LeftButton) emit ItemClicked();
}

void CTypedSortListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit ItemDoubleClicked();
}
