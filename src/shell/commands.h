// The command handlers that EffectMain routes to.
#pragma once

#include "host/effect_api.h"
#include "host/smart_render.h"

PF_Err About(PF_InData* in_data, PF_OutData* out_data);
PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef** params, PF_LayerDef* output);
PF_Err SmartPreRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef** params,
                      PF_PreRenderExtra* extra);
PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef** params,
                   PF_SmartRenderExtra* extra);

// Adds one angle control, folded at first; the default is in whole degrees.
PF_Err AddAngle(PF_InData* in_data, const char* name, A_long defaultDegrees, A_long id);
