#pragma once
// Panel type codes of the open data.
enum PanelTypeCode : unsigned { ptWLess6 = 6, ptWLe10 = 10, ptWLess11 = 11, ptWLe15 = 15 };
