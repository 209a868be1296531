#include "citywx/list_rows_model.h"

#include <algorithm>

#include "weather/display_text.h"

namespace {
// Text returns a reference, so its empty answer has to be an object that outlives the call.
const std::string kNoText;
}

CListRowsModel::CListRowsModel(QObject* parent) : QAbstractTableModel(parent) {}
CListRowsModel::~CListRowsModel() = default;

int CListRowsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CListRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant CListRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return DataTextToQString(Text(index.row(), index.column()));
}

QVariant CListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size()))
        return {};
    if (role == Qt::DisplayRole) return columns_[section].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columns_[section].alignment | Qt::AlignVCenter);
    return {};
}

int CListRowsModel::InsertColumn(int column, const QString& title, Qt::Alignment alignment) {
    column = std::clamp(column, 0, static_cast<int>(columns_.size()));
    beginInsertColumns({}, column, column);
    columns_.insert(columns_.begin() + column, Column{title, alignment});
    for (Row& row : rows_) {
        if (static_cast<int>(row.cells.size()) > column)
            row.cells.insert(row.cells.begin() + column, std::string());
    }
    endInsertColumns();
    return column;
}

Qt::Alignment CListRowsModel::ColumnAlignment(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return Qt::AlignLeft;
    return columns_[column].alignment;
}

int CListRowsModel::InsertRow(int row, std::string_view text) {
    row = std::clamp(row, 0, static_cast<int>(rows_.size()));
    beginInsertRows({}, row, row);
    Row added;
    // The text becomes column 0; the other cells are absent until SetText fills them.
    added.cells.emplace_back(text);
    rows_.insert(rows_.begin() + row, std::move(added));
    endInsertRows();
    return row;
}

bool CListRowsModel::SetText(int row, int column, std::string_view text) {
    if (!HasRow(row) || column < 0 || column >= static_cast<int>(columns_.size())) return false;
    std::vector<std::string>& cells = rows_[row].cells;
    // Setting column 3 of a row with one cell grows it to four, the ones between being empty.
    if (static_cast<int>(cells.size()) <= column) cells.resize(column + 1);
    cells[column].assign(text);
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
    return true;
}

// The reference points into the row, so use it before the rows or their cells change.
const std::string& CListRowsModel::Text(int row, int column) const {
    if (!HasRow(row) || column < 0) return kNoText;
    const std::vector<std::string>& cells = rows_[row].cells;
    return column < static_cast<int>(cells.size()) ? cells[column] : kNoText;
}

// Sends no dataChanged, since data() does not serve this value; a view that draws by it has to be
// repainted by the caller.
bool CListRowsModel::SetItemData(int row, int data) {
    if (!HasRow(row)) return false;
    rows_[row].itemData = data;
    return true;
}

int CListRowsModel::ItemData(int row) const {
    return HasRow(row) ? rows_[row].itemData : 0;
}

void CListRowsModel::RemoveAllRows() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

// order[i] is the present index of the row that moves to position i. It must name each row exactly
// once; only its length is checked here.
void CListRowsModel::Reorder(const std::vector<int>& order) {
    if (order.size() != rows_.size()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    std::vector<int> newPositionOf(order.size());
    // Inverts the order: {2, 0, 1} sends row 2 to 0, row 0 to 1 and row 1 to 2.
    for (size_t i = 0; i < order.size(); ++i) newPositionOf[order[i]] = static_cast<int>(i);
    // Read only after layoutAboutToBeChanged, because views may create persistent indexes in
    // answer to that signal. Mapping them lets selection and current cell follow their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) after << this->index(newPositionOf[index.row()], index.column());
    changePersistentIndexList(before, after);

    std::deque<Row> sorted;
    // Moving leaves the old rows emptied, so nothing may read rows_ until the swap.
    for (int old : order) sorted.push_back(std::move(rows_[old]));
    rows_.swap(sorted);

    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
