// The parameter set of the annual model, declared once.
//
// Every key is one row: X(name, type, default, unit, role)
//   type: REAL (double), INT (int), TEXT (std::string), REALS (optional list of doubles)
//   role: INPUT   - set from the form
//         ENGINE  - engine-only: left at its default, or set by the bridge (market inputs)
//         DERIVED - recomputed by the derivation step before every run
//         RUN     - written into the parameter set by the model run itself
// The struct Params, DEFAULTS, the name -> field table and JSON reading/writing
// are all generated from this list, so its order is the order of the keys in
// every parameter map the engine writes.
#pragma once

// clang-format off
#define TREVNA_PARAMS(X)                                                            \
  /* project and timeline */                                                        \
  X(construct_period, INT, 1, "years", INPUT)                                       \
  X(oper_period, INT, 25, "years", INPUT)                                           \
  X(gen_type, TEXT, "pv", "code", INPUT)                                            \
  X(plant_type, INT, 1, "code", INPUT)                                              \
  X(start_year, INT, 2027, "calendar year", INPUT)                                  \
  X(project_name, TEXT, "100MW光伏项目", "text", INPUT)                             \
  X(project_name_en, TEXT, "100MW Solar project", "text", INPUT)                    \
  X(scenario, TEXT, "基准", "text", INPUT)                                          \
  X(battery_type, TEXT, "磷酸铁锂", "text", INPUT)                                  \
  /* capacity and generation */                                                     \
  X(cap_ac_mw, REAL, 100.0, "MW", INPUT)                                            \
  X(cap_dc_mw, REAL, 125.0, "MW", INPUT)                                            \
  X(actual_gen_hours, REAL, 1542.0, "h/yr", INPUT)                                  \
  X(line_loss, REAL, 0.0, "fraction", INPUT)                                        \
  X(market_trade_hours, REAL, 0.0, "h/yr", INPUT)                                   \
  X(overgen_hours, REAL, 0.0, "h/yr", INPUT)                                        \
  X(first_year_haircut, REAL, 0.01, "fraction", INPUT)                              \
  X(annual_degradation, REAL, 0.004, "fraction/yr", INPUT)                          \
  /* tariffs */                                                                     \
  X(benchmark_tariff, REAL, 0.4015, "元/kWh", INPUT)                                \
  X(grid_fee, REAL, 0.0, "元/kWh", INPUT)                                           \
  X(ancillary_fee, REAL, 0.0, "元/kWh", INPUT)                                      \
  X(guarantee_discount, REAL, 0.0, "fraction", INPUT)                               \
  X(subsidy_price, REAL, 0.0, "元/kWh", INPUT)                                      \
  X(subsidy_years, INT, 25, "years", INPUT)                                         \
  X(market_price, REAL, 0.4015, "元/kWh", INPUT)                                    \
  X(overgen_price, REAL, 0.4015, "元/kWh", INPUT)                                   \
  X(storage_elec_price, REAL, 0.0, "元/kWh", INPUT)                                 \
  X(storage_lease_price, REAL, 0.0, "元/kWh", INPUT)                                \
  X(tariff_incl_tax, INT, 0, "code", INPUT)                                         \
  X(tariff, REAL, 0.35, "元/kWh", ENGINE)                                           \
  /* storage */                                                                     \
  X(storage_ratio, REAL, 0.15, "fraction", INPUT)                                   \
  X(storage_duration, REAL, 4.0, "h", INPUT)                                        \
  X(storage_days, REAL, 350.0, "days/yr", INPUT)                                    \
  X(storage_usable_hours, REAL, 6000.0, "h", INPUT)                                 \
  X(storage_unit_price, REAL, 0.5, "元/Wh", INPUT)                                  \
  X(replace_cost, REAL, 0.5, "元/Wh", INPUT)                                        \
  X(owner_mgmt_rate_stor, REAL, 0.029, "fraction", INPUT)                           \
  X(storage_rev_on, INT, 1, "code", INPUT)                                          \
  X(storage_avail, REAL, 1.0, "fraction", ENGINE)                                   \
  X(storage_efficiency, REAL, 1.0, "fraction", ENGINE)                              \
  /* investment and depreciation */                                                 \
  X(epc_price_station, REAL, 2.8976, "元/W", INPUT)                                 \
  X(owner_mgmt_rate_stn, REAL, 0.018, "fraction", INPUT)                            \
  X(predev_price_per_w, REAL, 0.2, "元/W", INPUT)                                   \
  X(wc_per_kw, REAL, 20.0, "元/kW", INPUT)                                          \
  X(other_asset_base, REAL, 0.0, "万元", ENGINE)                                    \
  X(other_asset_life, INT, 10, "years", ENGINE)                                     \
  X(dep_life, INT, 20, "years", INPUT)                                              \
  X(salvage_rate, REAL, 0.05, "fraction", INPUT)                                    \
  X(decomm_ratio, REAL, 0.0, "fraction", INPUT)                                     \
  /* plant operation and maintenance */                                             \
  X(om_cost_mode, INT, 1, "code", INPUT)                                            \
  X(om_cost_pct, REAL, 0.012, "fraction/yr", INPUT)                                 \
  X(om_mode, INT, 1, "code", INPUT)                                                 \
  X(cost_method, INT, 1, "code", INPUT)                                             \
  X(warranty_years, INT, 0, "years", INPUT)                                         \
  X(staff_per_50mw, REAL, 1.3, "persons per 50 MW", INPUT)                          \
  X(avg_salary, REAL, 15.62, "万元 per person-year", INPUT)                         \
  X(benefits_ratio, REAL, 0.6, "fraction", INPUT)                                   \
  X(om_self_mat_in, REAL, 10.0, "元/kW·yr", INPUT)                                  \
  X(om_self_mat_out, REAL, 10.0, "元/kW·yr", INPUT)                                 \
  X(om_self_rep_in, REAL, 4.0, "元/kW·yr", INPUT)                                   \
  X(om_self_rep_out, REAL, 9.2, "元/kW·yr", INPUT)                                  \
  X(om_out_mat_in, REAL, 0.225, "元/kW·yr", INPUT)                                  \
  X(om_out_mat_out, REAL, 0.47, "元/kW·yr", INPUT)                                  \
  X(om_out_rep_in, REAL, 0.262, "元/kW·yr", INPUT)                                  \
  X(om_out_rep_out, REAL, 2.081, "元/kW·yr", INPUT)                                 \
  X(om_self_other_in, REAL, 0.0, "元/kW·yr", INPUT)                                 \
  X(om_self_other_out, REAL, 0.0, "元/kW·yr", INPUT)                                \
  X(om_out_other_in, REAL, 0.0, "元/kW·yr", INPUT)                                  \
  X(om_out_other_out, REAL, 0.0, "元/kW·yr", INPUT)                                 \
  X(self_rep_rate_in, REAL, 0.003, "fraction/yr", INPUT)                            \
  X(self_rep_rate_out, REAL, 0.007, "fraction/yr", INPUT)                           \
  X(out_rep_rate_in, REAL, 0.015, "fraction/yr", INPUT)                             \
  X(out_rep_rate_out, REAL, 0.025, "fraction/yr", INPUT)                            \
  X(om_block_rates, REALS, std::nullopt, "fractions", ENGINE)                       \
  X(om_out_annual, REAL, 0.0, "元/kW·yr", INPUT)                                    \
  X(other_cost_rate, REAL, 8.5, "元/kW·yr", INPUT)                                  \
  X(cpi, REAL, 0.001, "fraction/yr", INPUT)                                         \
  X(insurance_method, INT, 2, "code", INPUT)                                        \
  X(insurance_fixed_rate, REAL, 0.005, "fraction/yr", INPUT)                        \
  X(insurance_rate, REAL, 0.001, "fraction/yr", INPUT)                              \
  X(ins_rate2, REAL, 0.002, "fraction/yr", INPUT)                                   \
  X(ins_rate3, REAL, 0.003, "fraction/yr", INPUT)                                   \
  X(ins_rate4, REAL, 0.004, "fraction/yr", INPUT)                                   \
  X(ins_rate5, REAL, 0.005, "fraction/yr", INPUT)                                   \
  X(land_area, REAL, 1232.7, "hectares", INPUT)                                     \
  X(land_rent_usd, REAL, 180.0, "USD per hectare-year", INPUT)                      \
  X(exchange_rate, REAL, 7.0, "yuan per USD", INPUT)                                \
  X(land_compensation, REAL, 0.0, "USD per hectare-year", INPUT)                    \
  X(land_comp_annual, REAL, 0.0, "万元/yr", INPUT)                                  \
  X(land_tax_base, REAL, 0.0, "元/m²", INPUT)                                       \
  X(land_tax_rate, REAL, 0.0, "fraction", INPUT)                                    \
  X(land_tax, REAL, 0.0, "万元/yr", INPUT)                                          \
  X(property_tax_rate, REAL, 0.0, "fraction/yr", INPUT)                             \
  X(sea_area_fee, REAL, 0.0, "万元/yr", INPUT)                                      \
  X(outsource_per_50mw, REAL, 1.0, "persons per 50 MW", INPUT)                      \
  /* storage O&M */                                                                 \
  X(storage_staff_per_100mwh, REAL, 0.0, "persons per 100 MWh", INPUT)              \
  X(storage_outsource_per_100mw, REAL, 0.0, "persons per 100 MW", INPUT)            \
  X(storage_self_mat_in, REAL, 0.0, "元/MWh·yr", INPUT)                             \
  X(storage_self_mat_out, REAL, 0.0, "元/MWh·yr", INPUT)                            \
  X(storage_self_rep_in, REAL, 0.0, "元/MWh·yr", INPUT)                             \
  X(storage_self_rep_out, REAL, 0.0, "元/MWh·yr", INPUT)                            \
  X(storage_out_mat_in, REAL, 0.0, "元/MWh·yr", INPUT)                              \
  X(storage_out_mat_out, REAL, 0.0, "元/MWh·yr", INPUT)                             \
  X(storage_out_rep_in, REAL, 0.0, "元/MWh·yr", INPUT)                              \
  X(storage_out_rep_out, REAL, 0.0, "元/MWh·yr", INPUT)                             \
  X(storage_self_other_in, REAL, 0.0, "元/kW·yr", INPUT)                            \
  X(storage_self_other_out, REAL, 0.0, "元/kW·yr", INPUT)                           \
  X(storage_out_other_in, REAL, 0.0, "元/kW·yr", INPUT)                             \
  X(storage_out_other_out, REAL, 0.0, "元/kW·yr", INPUT)                            \
  X(storage_opex, REAL, 0.0, "万元/yr", INPUT)                                      \
  /* financing */                                                                   \
  X(debt_ratio, REAL, 0.7, "fraction", INPUT)                                       \
  X(debt_rate, REAL, 0.07, "fraction/yr", INPUT)                                    \
  X(debt_tenor, INT, 10, "years", INPUT)                                            \
  X(repay_method, INT, 1, "code", INPUT)                                            \
  X(sculpt_dscr, REAL, 1.3, "ratio", INPUT)                                          \
  X(debt_base_mode, INT, 0, "code", INPUT)                                          \
  X(dsra_months, REAL, 0.0, "months", INPUT)                                        \
  X(wc_loan_ratio, REAL, 0.7, "fraction", INPUT)                                    \
  X(wc_loan_rate, REAL, 0.05, "fraction/yr", INPUT)                                 \
  /* taxation */                                                                    \
  X(tax_rate, REAL, 0.1, "fraction", INPUT)                                         \
  X(tax_holiday_mode, INT, 0, "code", INPUT)                                        \
  X(tax_preference_years, INT, 10, "years", INPUT)                                  \
  X(withholding_rate, REAL, 0.05, "fraction", INPUT)                                \
  X(reserve_rate, REAL, 0.0, "fraction", INPUT)                                     \
  X(vat_rate, REAL, 0.12, "fraction", INPUT)                                        \
  X(vat_exempt_years, INT, 25, "years", INPUT)                                      \
  X(sales_tax_rate, REAL, 0.01, "fraction of revenue", INPUT)                       \
  X(sales_tax_exempt_years, INT, 0, "years", INPUT)                                 \
  X(local_levy_mode, INT, 0, "code", INPUT)                                         \
  X(local_levy_rate, REAL, 0.01, "fraction of revenue", INPUT)                      \
  X(local_levy_amount, REAL, 0.0, "万元/yr", INPUT)                                 \
  X(city_constr_tax, REAL, 0.0, "fraction of VAT payable", INPUT)                   \
  X(edu_surcharge, REAL, 0.0, "fraction of VAT payable", INPUT)                     \
  X(vat_refund, INT, 0, "code", INPUT)                                              \
  /* cost of capital */                                                             \
  X(wacc_ccy, TEXT, "CNY", "code", INPUT)                                           \
  X(risk_free_rate_cny, REAL, 0.01679, "fraction", ENGINE)                          \
  X(risk_free_rate_usd, REAL, 0.0524, "fraction", ENGINE)                           \
  X(risk_free_rate_local, REAL, 0.16, "fraction", ENGINE)                           \
  X(rd_method, INT, 1, "code", INPUT)                                               \
  X(wacc_rd, REAL, 0.0995, "fraction", INPUT)                                       \
  X(country_def_spread, REAL, 0.0552, "fraction", ENGINE)                           \
  X(credit_spread, REAL, 0.0275, "fraction", ENGINE)                                \
  X(beta_u, REAL, 0.55, "ratio", ENGINE)                                            \
  X(erp, REAL, 0.0423, "fraction", ENGINE)                                          \
  X(crp, REAL, 0.0841, "fraction", ENGINE)                                          \
  X(wacc_dscr, REAL, 1.836, "ratio", INPUT)                                         \
  X(wacc_country, TEXT, "Kyrgyzstan", "text", INPUT)                                \
  X(wacc_sector, TEXT, "Green & Renewable Energy", "text", INPUT)                   \
  /* decision-template unit prices, 元/W of DC capacity */                          \
  X(dt_pv_module, REAL, 0.8, "元/W", ENGINE)                                        \
  X(dt_pv_box, REAL, 0.1, "元/W", ENGINE)                                           \
  X(dt_pv_inverter, REAL, 0.11, "元/W", ENGINE)                                     \
  X(dt_pv_bracket, REAL, 0.13, "元/W", ENGINE)                                      \
  X(dt_pv_pile, REAL, 0.09, "元/W", ENGINE)                                         \
  X(dt_pv_cable, REAL, 0.2, "元/W", ENGINE)                                         \
  X(dt_pv_comms, REAL, 0.01, "元/W", ENGINE)                                        \
  X(dt_pv_install_equip, REAL, 0.145, "元/W", ENGINE)                               \
  X(dt_pv_install_elec, REAL, 0.1, "元/W", ENGINE)                                  \
  X(dt_pv_debug, REAL, 0.005, "元/W", ENGINE)                                       \
  X(dt_pv_foundation, REAL, 0.008, "元/W", ENGINE)                                  \
  X(dt_pv_fence, REAL, 0.008, "元/W", ENGINE)                                       \
  X(dt_pv_booster, REAL, 0.346, "元/W", ENGINE)                                     \
  X(dt_pv_survey, REAL, 0.05, "元/W", ENGINE)                                       \
  X(dt_pv_freight, REAL, 0.2, "元/W", ENGINE)                                       \
  X(dt_pv_tax, REAL, 0.047, "元/W", ENGINE)                                         \
  X(dt_pv_other, REAL, 0.034, "元/W", ENGINE)                                       \
  X(dt_wind_turbine, REAL, 1.9, "元/W", ENGINE)                                     \
  X(dt_wind_tower, REAL, 0.25, "元/W", ENGINE)                                      \
  X(dt_wind_elec, REAL, 0.4, "元/W", ENGINE)                                        \
  X(dt_wind_civil, REAL, 0.42, "元/W", ENGINE)                                      \
  X(dt_wind_install, REAL, 0.21, "元/W", ENGINE)                                    \
  X(dt_wind_road, REAL, 0.15, "元/W", ENGINE)                                       \
  X(dt_wind_grid, REAL, 0.1, "元/W", ENGINE)                                        \
  X(dt_wind_hoist, REAL, 0.35, "元/W", ENGINE)                                      \
  X(dt_wind_commission, REAL, 0.183, "元/W", ENGINE)                                \
  X(dt_wind_booster, REAL, 0.22, "元/W", ENGINE)                                    \
  X(dt_wind_survey, REAL, 0.075, "元/W", ENGINE)                                    \
  X(dt_wind_freight, REAL, 0.25, "元/W", ENGINE)                                    \
  X(dt_wind_tax, REAL, 0.04, "元/W", ENGINE)                                        \
  X(dt_wind_other, REAL, 0.034, "元/W", ENGINE)                                     \
  /* derived keys, in the order the derivation step computes them */                \
  X(risk_free_rate, REAL, 0.0, "fraction", DERIVED)                                 \
  /* the gearing the financing runs on: debt_ratio, or a sculpted loan as sized */ \
  X(debt_gearing, REAL, 0.0, "fraction", DERIVED)                                   \
  X(beta_l, REAL, 0.0, "ratio", DERIVED)                                            \
  X(cost_equity, REAL, 0.0, "fraction", DERIVED)                                    \
  X(discount_rate, REAL, 0.0, "fraction", DERIVED)                                  \
  X(storage_hours, REAL, 0.0, "h/yr", DERIVED)                                      \
  X(stor_replace_unit, REAL, 0.0, "万元", DERIVED)                                  \
  X(stor_replace_count, REAL, 0.0, "count", DERIVED)                                \
  X(stor_initial_inv, REAL, 0.0, "万元", DERIVED)                                   \
  X(epce_station, REAL, 0.0, "万元", DERIVED)                                       \
  X(station_mgmt_fee, REAL, 0.0, "万元", DERIVED)                                   \
  X(station_invest, REAL, 0.0, "万元", DERIVED)                                     \
  X(storage_epc, REAL, 0.0, "万元", DERIVED)                                        \
  X(storage_mgmt_fee, REAL, 0.0, "万元", DERIVED)                                   \
  X(storage_initial_invest, REAL, 0.0, "万元", DERIVED)                             \
  X(owner_mgmt_fee, REAL, 0.0, "万元", DERIVED)                                     \
  X(predev, REAL, 0.0, "万元", DERIVED)                                             \
  X(fixed_asset_capex, REAL, 0.0, "万元", DERIVED)                                  \
  X(capex_per_kw, REAL, 0.0, "元/kW", DERIVED)                                      \
  X(working_capital, REAL, 0.0, "万元", DERIVED)                                    \
  X(idc, REAL, 0.0, "万元", DERIVED)                                                \
  X(epc_vat_incl, REAL, 0.0, "万元", DERIVED)                                       \
  X(input_vat_capex, REAL, 0.0, "万元", DERIVED)                                    \
  X(fixed_asset_ex_vat, REAL, 0.0, "万元", DERIVED)                                 \
  X(dep_base, REAL, 0.0, "万元", DERIVED)                                           \
  X(total_investment, REAL, 0.0, "万元", DERIVED)                                   \
  X(cf_initial_capex, REAL, 0.0, "万元", DERIVED)                                   \
  X(debt_base_amt, REAL, 0.0, "万元", DERIVED)                                      \
  X(insurance_base, REAL, 0.0, "万元", DERIVED)                                     \
  X(property_tax_base, REAL, 0.0, "万元", DERIVED)                                  \
  X(op_hours_y1, REAL, 0.0, "h/yr", DERIVED)                                        \
  X(staff_count, REAL, 0.0, "persons", DERIVED)                                     \
  X(payroll, REAL, 0.0, "万元/yr", DERIVED)                                         \
  X(land_rent, REAL, 0.0, "万元/yr", DERIVED)                                       \
  X(other_y1, REAL, 0.0, "万元/yr", DERIVED)                                        \
  /* written by the model run */                                                    \
  X(stor_replace_pv, REAL, 0.0, "万元", RUN)                                        \
  X(storage_invest, REAL, 0.0, "万元", RUN)
// clang-format on
