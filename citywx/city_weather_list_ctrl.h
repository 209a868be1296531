// CCityWeatherListCtrl: the city list of the city weather dialog. A CTypedSortListCtrl that knows the
// default city's location id and marks the row whose item data equals it; everything else is inherited.
// Lives in its dialog (Qt parent); user-interface thread only.
#pragma once

#include "citywx/typed_sort_list_ctrl.h"

class CCityWeatherListCtrl final : public CTypedSortListCtrl {
    Q_OBJECT

public:
    explicit CCityWeatherListCtrl(QWidget* parent = nullptr);

    /// The location id of the default city's row; -1 for none. The dialog repaints the list after a change.
    void SetDefaultCityId(int locationId) { m_nDefaultCityId = locationId; }
    int GetDefaultCityId() const { return m_nDefaultCityId; }

protected:
    /// The default city in its blues, the other rows in pale green and the window colour by turns.
    QColor RowFillColour(int row, bool highlighted) const override;

private:
    int m_nDefaultCityId = -1;
};
