#include "citywx/city_weather_list_ctrl.h"

CCityWeatherListCtrl::CCityWeatherListCtrl(QWidget* parent) : CTypedSortListCtrl(parent) {}

QColor CCityWeatherListCtrl::RowFillColour(int row, bool highlighted) const {
    const bool isDefaultCity = GetItemData(row) == m_nDefaultCityId;
    if (highlighted)
        return isDefaultCity ? QColor(112, 177, 219) : palette().color(QPalette::Active, QPalette::Highlight);
    if (isDefaultCity) return {188, 216, 237};
    if (row % 2 == 0) return {192, 255, 192};
    return palette().color(QPalette::Active, QPalette::Base);
}
