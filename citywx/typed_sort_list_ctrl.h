// CTypedSortListCtrl: a report-style list whose rows it draws itself and which sorts its rows when a column
// header is clicked, comparing each column's texts by the type code set for it (column_sort_key.h); it can
// paint the selection highlight across the whole row. Rows hold data texts (Windows-1252 bytes) and one
// integer of item data each. Lives in its dialog (Qt parent); user-interface thread only.
//
// A QTreeView over a model of our own (list_rows_model.h) rather than a QTreeWidget: the rows stay plain
// byte strings that the sort compares directly, a sort moves them in one permutation instead of taking and
// re-adding 10 000 items, and QTreeView::drawRow hands us each whole row to paint.
#pragma once

#include <QDateTime>
#include <QTreeView>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CListRowsModel;

class CTypedSortListCtrl : public QTreeView {
    Q_OBJECT

public:
    explicit CTypedSortListCtrl(QWidget* parent = nullptr);
    ~CTypedSortListCtrl() override;

    // Columns and rows.

    /// Adds a column at `column` (clamped to the end) `width` pixels wide; returns its index.
    int InsertColumn(int column, const QString& title, int width, Qt::Alignment alignment = Qt::AlignLeft);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    /// Inserts a row reading `text` in column 0 at `row` (clamped to the end); returns its index.
    int InsertItem(int row, std::string_view text);
    /// False when the row or column does not exist.
    bool SetItemText(int row, int column, std::string_view text);
    /// The cell's text; "" outside the list.
    std::string GetItemText(int row, int column) const;
    bool SetItemData(int row, int data);
    /// The row's item data; 0 outside the list.
    int GetItemData(int row) const;
    int GetItemCount() const;
    void DeleteAllItems();
    /// Makes `row` the one selected and focused row (-1: no selection).
    void SelectItem(int row);
    /// Locks (false) or unlocks (true) drawing; unlocking repaints once.
    void SetRedraw(bool on);

    // Sorting and painting.

    /// Replaces the column type table (codes 0 ... 6, one per column from column 0). A code above 6 leaves
    /// the list without column types and gives false.
    bool SetColumnTypes(std::span<const unsigned char> codes);
    /// Switches sorting by header click on or off; returns the previous setting.
    bool EnableSort(bool on);
    /// 0: the highlight covers the text of column 0; 1: the whole row; 2: the row up to the list's right
    /// edge. Values above 2 change nothing. Returns the previous extent.
    int SetHighlightExtent(int extent);
    /// Sorts by `column` in the given direction and records both as the current sort, as a header click
    /// would. Does nothing visible while sorting is disabled.
    void SortByColumn(int column, bool ascending);
    /// Fits `column`, or every column when it is negative, to its widest cell text or its title, whichever is
    /// wider; column 0 gains 5 pixels. Measures every cell: see FitColumn for a list whose widths are known.
    void AutoSizeColumn(int column = -1);
    /// The width AutoSizeColumn measures for a cell reading `text`, in pixels.
    int TextWidth(std::string_view text) const;
    /// Fits `column` as AutoSizeColumn does, given the width of its widest cell text (TextWidth).
    void FitColumn(int column, int widestText);
    /// The lowest selected row, or -1.
    int GetFirstSelectedItem() const;
    /// The reference of type 6 columns: times before it sort as the next day's.
    void SetReferenceTime(const QDateTime& reference);
    /// Whether a selected row stays highlighted while the list has no keyboard focus (off by default).
    void SetShowSelectionAlways(bool on);

    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return sortAscending_; }
    int HighlightExtent() const { return highlightExtent_; }

    /// The fill of a row and the rectangle its highlight covers, as drawn; for tests and the derived class.
    QColor RowFill(int row) const;
    QRect HighlightRect(int row) const;

signals:
    /// The left button was released over the list (after the selection changed).
    void ItemClicked();
    /// The left button was double-clicked over the list.
    void ItemDoubleClicked();
    /// Return reached the list; the key goes on to the dialog's default button afterwards.
    void ReturnPressed();
    /// The list received the keyboard focus.
    void FocusGained();

protected:
    /// The fill of `row` when it is `highlighted` or not. This class: the system highlight, pale yellow on
    /// even rows, the window colour on odd ones.
    virtual QColor RowFillColour(int row, bool highlighted) const;

    bool IsRowHighlighted(int row) const;

    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void OnHeaderClicked(int column);
    void SortRows(int column, bool ascending);
    QRect RowBounds(int row, int top, int height) const;
    QRect HighlightRectOf(int row, const QRect& bounds) const;
    int TextOffset() const;

    CListRowsModel* model_;  // child of this control
    int highlightExtent_ = 0;
    bool sortEnabled_ = false;
    bool showSelectionAlways_ = false;
    std::vector<unsigned char> columnTypes_;
    QDateTime reference_;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
};
