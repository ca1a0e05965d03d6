// Class ids of the widget layer; they share numbers with other packages, so test only where the package is known.
#pragma once

constexpr int OID_APPCONTEXT = 261;
constexpr int OID_SKINRP = 601;
constexpr int OID_MWTCOMPONENT = 602;
