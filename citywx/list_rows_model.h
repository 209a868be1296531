// The rows behind a CTypedSortListCtrl: each row's cell texts (data bytes, Windows-1252, as the list was
// given them) and its item data, and the column titles. Owned by its list control; user-interface thread.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

class CListRowsModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit CListRowsModel(QObject* parent);
    ~CListRowsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    /// The display role gives the cell text as Unicode (for accessibility and tooltips; the list draws
    /// itself).
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// Inserts a column at `column` (clamped to the end); returns its index.
    int InsertColumn(int column, const QString& title, Qt::Alignment alignment);
    Qt::Alignment ColumnAlignment(int column) const;

    /// Inserts a row whose column 0 reads `text` at `row` (clamped to the end); returns its index.
    int InsertRow(int row, std::string_view text);
    /// False when the row or column does not exist.
    bool SetText(int row, int column, std::string_view text);
    /// The text of a cell; the empty text for a cell never set or outside the list.
    const std::string& Text(int row, int column) const;
    bool SetItemData(int row, int data);
    /// The row's item data; 0 outside the list.
    int ItemData(int row) const;
    void RemoveAllRows();

    /// Puts the rows in the order `order` gives: new row i is old row order[i] (a permutation of all rows).
    /// Selection and current row move with their rows.
    void Reorder(const std::vector<int>& order);

private:
    struct Row {
        std::vector<std::string> cells;
        int itemData = 0;
    };
    struct Column {
        QString title;
        Qt::Alignment alignment;
    };

    bool HasRow(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }

    std::deque<Row> rows_;  // a deque: the country filter inserts every row at the front
    std::vector<Column> columns_;
};
