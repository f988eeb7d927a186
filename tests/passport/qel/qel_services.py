"""The technical-documentation service as the tests' SOAP peer serves it: one spyne
application per port, at "/WAS/QEL/<path>/services", in the port's namespace, each
validating every envelope it receives against the schema of its messages.

The messages are written here from the service's field lists, in their notation:
"name: type" in wire order, "repeated" before an item class, ", opt" after an optional
field; responses list code, description and docid in their order. Names are the wire's.
Children are unqualified (elementFormDefault="unqualified"); a required field must be
present, an optional one may be left out; a repeated field is its items without a
wrapper. What the service reads of a request is recorded field by field: a number as
a number, a text as a text, hex binary as upper-case hex digits, a repeated field as a
list of its items; a field that was not sent is left out.

Loaded by tests/support/spyne_peer.py; arguments: the namespace root (for example
"http://asqel:8888/WAS/QEL/").
"""

from spyne import Application, ComplexModel, Double, Integer32, Integer64, ServiceBase, Unicode, rpc
from spyne.interface import InterfaceDocuments
from spyne.interface.wsdl import Wsdl11
from spyne.model import binary as _binary
from spyne.model.fault import Fault
from spyne.protocol.soap import Soap11
from spyne.server.wsgi import WsgiApplication

# spyne 2.14 hands hexBinary's text to unhexlify through a bytes join, which fails on
# Python 3 where the text is str: decode it ourselves.
_binary.binary_decoding_handlers[_binary.BINARY_ENCODING_HEX] = lambda value: (
    bytes.fromhex(value if isinstance(value, str) else "".join(
        v.decode("ascii") if isinstance(v, bytes) else v for v in value)),)


class _derived:
    def __init__(self, base):
        self.base = base


def derived(base):
    """A class with the fields of Base (declared in this or an earlier port)."""
    return _derived(base)


class Port:
    def __init__(self, name, path, ns_suffix, hexbinary=None, operations=(), classes=None):
        self.name = name
        self.path = path
        self.ns_suffix = ns_suffix
        self.hexbinary = hexbinary
        self.operations = operations
        self.classes = classes or {}


PORTS = [
    Port('pu15', 'pu15', 'pu15', hexbinary='hexbinary512',
         operations=[('PU15docRequest', 'PU15docResponse')],
         classes={
        'PU15docRequest': 'dor_kod: integer2; struct_podr_kod: integer6; card_numb: string7; uchastok: string50; km: integer5; PK: integer2; met: float3_2; osnovn_prepiat: string30; put_numb: string15; znachimost_osnovn: string20; god_vvoda: integer4; god_reconstr: integer4; poln_dlina: float5_2; otverst_mosta: float5_2; raschetn_proleti: string60; rasst_m_stenk: float5_2; rasst_m_osiami: float5_2; rasst_podoshvi_megeni: float5_2; uklon: float5_2; rad_krivoi: float5_2; Mas1: repeated array1; Mas2: repeated array2; shema_mosta: hex binary; Mas3: repeated array3; Mas4: repeated array4; Mas5: repeated array5; Mas6: repeated array6, opt; Mas7: repeated array7, opt; Mas8: repeated array8, opt; dopoln_inform: string500, opt',
        'array1': 'tip_kontrprisp: WideString; dlina_kontrprisp: float5_2',
        'array2': 'tip_ustr: string21; kol_ustr: integer3',
        'array3': 'nomer_ps: integer3; put: string7; tip_ps: string100; rasch_nagr: string20; god_izgot: integer4; god_ustan: integer4; poln_dlina_ps: float5_2; rasch_dlina_ps: float5_2; visota_prol: float5_2; visota_opora: float5_2; rasst_m_osiami_balok: float5_3; obem: string20; klass_pch: float5_2; klass_gf: float5_2',
        'array4': 'nomer_ps_4: integer3; put_4: string15; vid_mp: string27; uroven_ezdi: string10; tip_dlina_pu: string40; nastil_trot: string30; shirina_lt: integer3; shirina_pt: integer3',
        'array5': 'nomer_op: integer3; P_68_str15: string15; konstr_tip_opori: string105; fundament: string40; god_postroiki: integer4; material_tela_obl: string50; glub_zalog_fund: float5_2; mat_podferm: string20; obem_5: string20',
        'array6': 'tip_rs: string30, opt; raspolog_rs: string30, opt; obem_rs: string20, opt',
        'array7': 'ukreplen_dna: string30, opt; ukrepliaem_element: string30, opt; obem_7: string20, opt',
        'array8': 'teh_dokum: string500, opt',
        'PU15docResponse': 'code, description, docid',
         }),
    Port('pu15a', 'pu15a', 'pu15a', hexbinary='hexbinary512',
         operations=[('PU15adocRequest', 'PU15adocResponse')],
         classes={
        'PU15adocRequest': 'P_1_int2: integer2; P_2_int6: integer6; P_3_str7: string7; P_4_str50: string50; P_5_int4: integer4; P_6_int2: integer2; P_7_fl3_2: float3_2; P_8_str30: string30; P_9_str15: string15; P_10_fl5_2: float5_2; P_11_str60: string64; P_12_fl5_2: float5_2; P_13_fl5_2: float5_2; P_14_fl5_2: float5_2; P_21_hBin512: hex binary; P_48_str250: string250, opt; Mas1: repeated array1; Mas2: repeated array2; Mas3: repeated array3; Mas4: repeated array4',
        'array1': 'P_15_str3: string7; P_16_str20: string20; P_17_fl4_2: float4_2; P_18_fl4_2: float4_2; P_19_int3: integer3; P_20_fl4_2: float4_2',
        'array2': 'P_22_int3: integer3; P_23_str50: string50; P_24_str30: string30; P_25_int4: integer4; P_26_int4: integer4; P_27_fl3_2: float3_2; P_28_fl5_2: float5_2; P_29_fl5_2: float5_2; P_30_fl5_2: float5_2; P_55_str50: string50; P_31_fl5_2: float5_2; P_32_str15: string15',
        'array3': 'P_33_int2: integer2; P_34_str50: string50; P_35_fl3_2: float3_2; P_36_fl5_2: float5_2; P_37_fl5_2: float5_2; P_53_str50: string50; P_38_fl5_2: float5_2; P_39_int4: integer4; P_40_str20: string20',
        'array4': 'P_41_int3: integer3; P_54_str15: string15; P_42_str105: string105; P_43_str40: string40; P_44_int4: integer4; P_45_str50: string70; P_46_fl5_2: float5_2; P_47_str20: string20',
        'PU15adocResponse': 'code, description, docid',
         }),
    Port('pu15b', 'pu15b', 'pu15b', hexbinary='hexbinary512',
         operations=[('PU15bdocRequest', 'PU15bdocResponse')],
         classes={
        'PU15bdocRequest': 'P_1_int2: integer2; P_2_int6: integer6; P_3_str7: string7; P_4_str50: string50; P_5_int4: integer4; P_6_int2: integer2; P_7_fl3_2: float3_2; P_8_str30: string30; P_9_str15: string15; P_10_str20: string20; P_11_int4: integer4; P_12_int4: integer4, opt; P_13_fl5_2: float5_2; P_14_int3: integer3; P_15_str40: string40; P_16_fl5_2: float5_2; P_17_fl5_2: float5_2; P_18_str20: string20; P_19_int3: integer3; P_20_int3: integer3; P_21_fl5_2: float5_2; P_22_fl5_2: float5_2; P_23_hBin512: hex binary; Mas4: repeated array4, opt; P_46_str500: string500, opt; Mas1: repeated array1; Mas2: repeated array2; Mas3: repeated array3, opt',
        'array4': 'P_45_str500: string500, opt',
        'array1': 'P_24_int3: integer3; P_25_str50: string50; P_26_str30: string30; P_27_int4: integer4; P_28_int4: integer4; P_29_fl5_2: float5_2; P_30_fl5_2: float5_2; P_31_fl5_2: float5_2; P_32_fl5_2: float5_2; P_33_str100: string100; P_34_fl5_2: string50',
        'array2': 'P_35_int3: integer3; P_36_str105: string105; P_37_str40: string40; P_38_int4: integer4; P_39_str50: string50; P_40_fl5_2: float5_2; P_41_str50: string50',
        'array3': 'P_42_str30: string30, opt; P_51_str30: string30, opt; P_43_str30: string30, opt',
        'PU15bdocResponse': 'code, description, docid',
         }),
    Port('pu15v', 'pu15v', 'pu15v', hexbinary='hexbinary512',
         operations=[('PU15vdocRequest', 'PU15vdocResponse')],
         classes={
        'PU15vdocRequest': 'P_1_int2: integer2; P_2_int6: integer6; P_3_str7: string7; P_4_str50: string50; P_5_int5: integer5; P_6_int2: integer2; P_7_fl3_2: float3_2; P_8_fl2_1: float2_1; P_9_fl5_2: float5_2; P_10_str30: string30; P_11_str15: string15; P_12_str30: string30; P_13_str20: string20; P_14_int4: integer4; P_15_fl5_2: float5_2; P_16_str25: string25; P_17_str3: string60; P_19_fl5_2: float5_2; P_21_fl5_2: float5_2; P_22_fl5_2: float5_2; P_23_fl5_2: float5_2; P_24_fl5_2: float5_2; P_25_str50: string50; P_26_hBin512: hex binary; Mas3: repeated array3, opt; P_36_str500: string500, opt; Mas1: repeated array1; Mas2: repeated array2, opt',
        'array3': 'P_35_str500: string500, opt',
        'array1': 'P_27_int4: integer4; P_28_str3: string15; P_29_str30: string30; P_30_str30: string30; P_31_int4: integer4',
        'array2': 'P_32_str30: string30, opt; P_41_str30: string30, opt; P_33_str30: string30, opt',
        'PU15vdocResponse': 'code, description, docid',
         }),
    Port('pu15g', 'pu15g', 'pu15g/', hexbinary='hexbinary',
         operations=[('PU15gRequest', 'PU15gResponse')],
         classes={
        'PU15gRequest': 'vmk_dor_id: integer2; vmk_pred_id: integer6; P_3: string7; P_4: string50; P_5: integer5; P_6: integer2; P_7: float3_2; P_8: string30; P_9: string15; P_10: string20; P_11: integer4; P_12: integer4; P_13: float5_2; P_14: float5_2; P_15: string60; P_16: float5_2; P_17: float5_2; vrp: hex binary; P_49: string500, opt; table6: repeated array6; table7: repeated array7; table8: repeated array8; table9: repeated array9, opt; table10: repeated array10, opt; table11: repeated array11, opt',
        'array6': 'P_19: integer3; P_20: string80; P_21: string50; P_22: integer4; P_23: integer4; P_24: float5_2; P_25: float5_2; P_26: float5_2; P_27: float5_2; P_29: string20',
        'array7': 'P_30: integer3; P_31: string30; p_32: float5_2; P_33: float5_2; P_34: string60',
        'array8': 'P_35: integer3; P_36: string105; P_37: string40; P_38: integer4; P_39: string50; P_40: float5_2; P_41: string50',
        'array9': 'P_42: string30, opt; P_43: string30, opt; P_44: string20, opt',
        'array10': 'P_45: string30, opt; P_46: string30, opt; P_47: string20, opt',
        'array11': 'P_48: string500, opt',
        'PU15gResponse': 'code, docid, description',
         }),
    Port('pu16', 'pu16', 'pu16/', hexbinary='hexbinary512',
         operations=[('PU16Request', 'PU16Response')],
         classes={
        'PU16Request': 'f1_INT2: integer2; f2_INT6: integer6; f3_S7: string7; f4_S50: string50; f5_INT5: integer5; f6_INT2: integer2; f7_F32: float3_2; f8_S20: string20; f9_INT4: integer4; f10_F52: float5_2; f11_S15: string15; f12_S30: string30; f13_S10: string10; f14_S62: string62; f15_S62: string62; f16_S50: string50; f17_S50: string50; f18_S50: string50; f19_B: hex binary; table1: repeated array1, opt; table2: repeated array2, opt; table3: repeated array3, opt; table4: repeated array4, opt; f34_z_S500: string500, opt',
        'array1': 'i20_INT4: integer4; i21_S50: string50; i22_s50: string50; i23_S50: string50; i24_INT5: integer5; i25_F52: float5_2',
        'array2': 'ii26_INT4: integer4; ii27_S50: string50; ii28_S100: string100; ii29_F52: float5_2',
        'array3': 'iii30_z_S50: string50; iii31_z_S30: string30; iii32_z_S30: string30',
        'array4': 'iv33_z_S500: string500',
        'PU16Response': 'code, docid, description',
         }),
    Port('pu16a', 'pu16a', 'pu16a/', hexbinary='hexBinary512',
         operations=[('PU16aRequest', 'PU16aResponse')],
         classes={
        'PU16aRequest': 'f1_INT2: integer2; f2_INT6: integer6; f3_S7: string7; f4_S50: string50; f5_INT4: integer4; f6_INT2: integer2; f7_F32: float3_2; f8_S50: string50; f9_F52: float5_2; f10_S15: string15; f11_S20: string20; f12_INT4: integer4; f13_S50: string50; f14_INT4: integer4, opt; f15_S50: string50; f16_S50: string50; f17_S50: string50; f28_S50: string50; f29_S25: string25; table1: repeated array1; table2: repeated array2, opt; f18_z_B: hex binary; f23_z_S500: string500, opt',
        'array1': 'f19_z_S30: string30, opt; f20_z_S30: string30, opt; f21_z_S30: string30, opt',
        'array2': 'f22_z_S500: string500, opt',
        'PU16aResponse': 'code, docid, description',
         }),
    Port('pu16b', 'pu16b', 'pu16b/', hexbinary='hexBinary512',
         operations=[('PU16bRequest', 'PU16bResponse')],
         classes={
        'PU16bRequest': 'f1_INT2: integer2; f2_INT6: integer6; f3_S7: string7; f4_S50: string50; f5_INT5: integer5; f6_INT2: integer2; f7_F32: float3_2; f8_S20: string20; f9_INT4: integer4; f10_F52: float5_2; f11_S15: string15; f12_S30: string30; f13_S10: string10; f14_S62: string62; f15_S62: string62; f16_S50: string50; f17_S50: string50; f18_B: hex binary; table1: repeated array1; table2: repeated array2; table3: repeated array3, opt; table4: repeated array4, opt; f33_S500: string500, opt',
        'array1': 'f19_INT3: integer3; f20_S64: string64; f21_S64: string64; f22_S64: string64; f23_S64: string64; f24_F52: float5_2',
        'array2': 'f25_INT4: integer4, opt; f26_S50: string50, opt; f27_S100: string100, opt; f28_F52: float5_2, opt',
        'array3': 'f29_S500: string500, opt',
        'array4': 'f30_S50: string50, opt; f31_S30: string30, opt; f32_S30: string30, opt',
        'PU16bResponse': 'code, docid, description',
         }),
    Port('pu16v', 'pu16v', 'pu16v/', hexbinary='hexBinary512',
         operations=[('PU16vRequest', 'PU16vResponse')],
         classes={
        'PU16vRequest': 'f1_INT2: integer2; f2_INT6: integer6; f3_S7: string7; f4_S50: string50; f5_INT4: integer4; f6_INT2: integer2; f7_F32: float3_2; f8_F52: float5_2; f9_I5: integer5; f10_S15: string15; f11_S20: string20; f12_F52: float5_2; f13_INT4: integer4; f14_S64: string64; f15_S64: string64; f16_S64: string64; f17_S64: string64; f18_F72: float7_2; f19_F52: float5_2; f20_F72: float7_2; f21_F52: float5_2; f22_B: hex binary; table1: repeated array1, opt; table2: repeated array2, opt; f27_S500: string500, opt',
        'array1': 'f23_S50: string50, opt; f24_S30: string30, opt; f25_S30: string30, opt',
        'array2': 'f26_S500: string500, opt',
        'PU16vResponse': 'code, docid, description',
         }),
    Port('pu17', 'pu17', 'pu17', hexbinary='hexbinary',
         operations=[('PU17docRequest', 'PU17docResponse')],
         classes={
        'PU17docRequest': 'vmk_dor_id: int2; vmk_pred_id: int6; P_3: string7; P_4: string50; P_5: int4; P_6: int2; P_7: float3_2; P_8: float5_2; P_9: float5_2; P_10: string50; P_11: string15; P_12: string30; P_13: string20; P_14: int4; P_15: float5_2; P_16: float5_2; P_17: float5_2; P_18: float5_2; P_19: float5_2; P_20: float5_2; P_21: float5_2; P_22: string30; vrp: hex binary; Array1: repeated Table1; Array2: repeated Table2, opt; Array3: repeated Table3; P_36: string500, opt',
        'Table1': 'P_24: int3; P_25: int4; P_26: float5_2; P_27: string30; P_28: string30; P_29: float5_2; P_30: string30; P_31: string30, opt',
        'Table2': 'P_32: string50, opt; P_41: string30, opt; P_33: string30, opt',
        'Table3': 'p35: string500, opt',
        'PU17docResponse': 'code, description, docid',
         }),
    Port('pu17a', 'pu17a', 'pu17a', hexbinary='hexbinary',
         operations=[('PU17AdocRequest', 'PU17AdocResponse')],
         classes={
        'PU17AdocRequest': 'vmk_dor_id: int2; vmk_pred_id: int6; kart: string7; ychastok: string50; km: int4; pk: int2; m: float3_2; yklon: float5_2; radius: float5_2; nazvanie: string50; nomera: string15; tip: string30; znachimost: string20; god_vvoda: int4; polnaya_dlina: float5_2; dlina_m: float5_2; dlina_pr: float5_2; typ_s: string30; kol: string30; kol_sx: int3; kol_st: int4; visota: float5_2; p20: float5_2; obiem_jelezobetona: float5_2; tonnaj: float5_2; obiem_betona: float5_2; obiem_dereva: float5_2; grunti: string30; vrp: hex binary; Array1: repeated Table1; Array2: repeated Table2; Array3: repeated Table3; dop: string500, opt',
        'Table1': 'p29: int3; p40: int4; p41: float5_2; p42: string30; p43: string30; p44: float5_2; p45: string30, opt; p46: string30, opt; p39: string70, opt',
        'Table2': 'p27: string50; p28: string30; p47: string30',
        'Table3': 'p30: string500, opt',
        'PU17AdocResponse': 'code, description, docid',
         }),
    Port('pu17b', 'pu17b', 'pu17b', hexbinary='hexbinary',
         operations=[('PU17BdocRequest', 'PU17BdocResponse')],
         classes={
        'PU17BdocRequest': 'vmk_dor_id: int2; vmk_pred_id: int6; d3: string7; d4: string50; d5: int4; d6: int2; d7: float3_2; d8: string15; d9: string20; d10: string30; d11: int3; d12: string30; d13: string30; d14: string30; d15: float3_3; d16: int4; d17: int4; d18: float5_2; d19: string30; d20: string15; d24: float5_2; d25: float5_2; d26: float5_2; d27: float5_2; d28: string30; vrp: hex binary; Array1: repeated Table1, opt; Array2: repeated Table2, opt; d34: string500, opt',
        'Table1': 'd30: string50, opt; d39: string30, opt; d31: string30, opt',
        'Table2': 'd32: string500, opt',
        'PU17BdocResponse': 'code, description, docid',
         }),
    Port('pu17v', 'pu17v', 'pu17v', hexbinary='hexbinary',
         operations=[('PU17VdocRequest', 'PU17VdocResponse')],
         classes={
        'PU17VdocRequest': 'vmk_dor_id: int2; vmk_pred_id: int6; kart: string7; ychastok: string50; km: int4; pk: int2; m: float3_2; nazvanie: string30; nomera: string15; tip: string30; znachimost: string20; rasstoyanie_do_niza: float5_2; rasstoyanie_do_kont: float5_2; tip_kontr: string30; dlina_kontr: float5_2; znachimost2: string20; god: int4; polnaya_dlina: float5_2; tip_poperechnogo: string30; kolichestvo_otv: int3; razmer_otv_po_shir: float5_2; visota: float5_2; nad_verhom: float5_2; obiem_jelezobetona: float5_2; tonnaj: float5_2; obiem_betona: float5_2; obiem_dereva: float5_2; grunti: string30; vrp: hex binary; Array: repeated Table1, opt; Array1: repeated Table2, opt; dop: string500, opt',
        'Table1': 'p1: string50, opt; p41: string30, opt; p2: string30, opt',
        'Table2': 'p35: string500, opt',
        'PU17VdocResponse': 'code, description, docid',
         }),
    Port('pu17g', 'pu17g', 'pu17g', hexbinary='hexbinary',
         operations=[('PU17GdocRequest', 'PU17GdocResponse')],
         classes={
        'PU17GdocRequest': 'vmk_dor_id: int2; vmk_pred_id: int6; kart: string7; ychastok: string50; km: int4; pk: int2; m: float3_2; p45: string15; p46: string20; yklon: float5_2; radius: float5_2; nazvanie: string50; tip: string30; god_posled: int4; god: int4; polnaya_dlina: float5_2; tip_poperechnogo: string30; kolichestvo_otv: int3; razmer_otv_po_shir: float5_2; obiem_jelezobetona: float5_2; tonnaj: float5_2; obiem_betona: float5_2; obiem_dereva: float5_2; grunti: string30; vrp: hex binary; Array1: repeated Table1; Array2: repeated Table2, opt; Array3: repeated Table3, opt; Array4: repeated Table4, opt; dop: string500, opt',
        'Table1': 'p33: int3; p34: int4; p35: float5_2; p36: string30; p37: string30; p38: float5_2; p39: string30; p40: string30',
        'Table2': 'p41: string30, opt; p42: string30, opt; p43: string20, opt',
        'Table3': 'p24: string50, opt; p25: string30, opt; p44: string30, opt',
        'Table4': 'p26: string500, opt',
        'PU17GdocResponse': 'code, description, docid',
         }),
    Port('pu12', 'pu12', 'pu12',
         operations=[('PU12docRequest', 'PU12docResponse')],
         classes={
        'PU12docRequest': 'dor_id: int2; dist_id: int6; uchastok: string50; km: int5; pk: int2; m: float3_2; opp: string65; n_putey: string15; znach_put: string20; polnaya_dlina: float5_2; razv_dlina: float5_2; n_rasch_prol: string60; reper_a: float4_3, opt; reper_y: float4_3, opt; podoshva_a: float4_3, opt; podoshva_y: float4_3, opt; niz_a: float4_3, opt; niz_y: float4_3, opt; nul_a: float4_3, opt; nul_y: float4_3, opt; gmv_a: float4_3, opt; gmv_y: float4_3, opt; gvl_a: float4_3, opt; gvl_y: float4_3, opt; gvv_a: float4_3, opt; gvv_y: float4_3, opt; opo: string100, opt; table17: repeated table17; table18: repeated table18; table19: repeated table19',
        'table17': 't34: int3; t35: string15; t36: string100; t37: string20',
        'table18': 't38: int3; t39: string15; t40: string27; t41: string10',
        'table19': 't42: int3; t43: string15; t44: string105; t45: string40; t46: string50; t47: string20',
        'PU12docResponse': 'code, description, docid',
         }),
    Port('pu12_1', 'pu12_1', 'pu12.1', hexbinary='hexbinary512',
         operations=[('PU12_1Request', 'PU12_1Response')],
         classes={
        'PU12_1Request': 'P_1_int2: integer2; P_2_int6: integer6; P_3_str50: string50; P_4_int5: integer5; P_5_int2: integer2; P_6_fl3_2: float3_2; P_7_str65: string65; P_8_str15: string15; P_9_str20: string20; P_10_hBin512: hex binary; Mas1: repeated array1',
        'array1': 'M_P_11_str250: string250',
        'PU12_1Response': 'code, description, docid',
         }),
    Port('pu12_3', 'pu12_3', 'pu12_3',
         operations=[('PU12_3doc1Request', 'PU12_3doc1Response'), ('PU12_3doc2Request', 'PU12_3doc2Response')],
         classes={
        'PU12_3doc1Request': 'dor_id: Integer; dist_id: Integer; ychastok: string50; km: int5; pk: int2; m: float3_2; opp: string65; n_putey: string15; znach_put: string20; data_osmotra: date; table1: repeated table1',
        'table1': 't11: string640; t11a: int4; t12: date, opt',
        'PU12_3doc2Request': 'docid: Int64; table2: repeated table2',
        'table2': 't11a: int4; t12: date',
        'ResponseData': 'code, docid, description',
        'PU12_3doc1Response': derived('ResponseData'),
        'PU12_3doc2Response': derived('ResponseData'),
         }),
    Port('pu12_4', 'pu12_4', 'pu12_4',
         operations=[('PU12_4doc1Request', 'PU12_4doc1Response'), ('PU12_4doc2Request', 'PU12_4doc2Response')],
         classes={
        'PU12_4doc1Request': derived('PU12_3doc1Request'),
        'PU12_4doc2Request': derived('PU12_3doc2Request'),
        'PU12_4doc1Response': derived('PU12_3doc1Response'),
        'PU12_4doc2Response': derived('PU12_3doc2Response'),
         }),
    Port('pu12_5', 'pu12_5', 'pu12_5',
         operations=[('PU12_5doc2Request', 'PU12_5doc2Response'), ('PU12_5doc1Request', 'PU12_5doc1Response')],
         classes={
        'PU12_5doc1Request': derived('PU12_3doc1Request'),
        'PU12_5doc2Request': derived('PU12_3doc2Request'),
        'PU12_5doc1Response': derived('PU12_3doc1Response'),
        'PU12_5doc2Response': derived('PU12_3doc2Response'),
         }),
    Port('pu12_6', 'pu12_6', 'pu12.6',
         operations=[('PU12_6St1Request', 'PU12_6St1Response'), ('PU12_6St2Request', 'PU12_6St2Response')],
         classes={
        'PU12_6St1Request': 'P_1a_int2: integer2; P_2a_int6: integer6; P_3_str50: string50; P_4_int5: integer5; P_5_int2: integer2; P_6_fl3_2: float3_2; P_7_str65: string65; P_8_str15: string15; P_9_str20: string20; P_10_date: date; St1Mas1: repeated St1Array1',
        'St1Array1': 'P_11a_int4: integer4; P_11_str640: string640; P_12_date: date, opt',
        'PU12_6St2Request': 'DocId: Int64; St2Mas1: repeated St2Array1',
        'St2Array1': 'P_11a_int4: integer4; P_12_date: date',
        'PU12_6St1Response': 'code, description, docid',
        'PU12_6St2Response': 'code, description, docid',
         }),
    Port('pu12_18', 'pu12_18', 'pu12.18',
         operations=[('PU12_18Request', 'PU12_18Response')],
         classes={
        'PU12_18Request': 'P_1_int2: integer2; P_2_int6: integer6; P_3_str50: string50; P_4_int5: integer5; P_5_int2: integer2; P_6_fl3_2: float3_2; P_7_str65: string65; P_8_str15: string15; P_9_str20: string20; P_10_date: date; P_11_str30: string30; P_12_str250: string250, opt; P_13_str250: string250; P_14_str40: string40',
        'PU12_18Response': 'code, description, docid',
         }),
    Port('pu12_19', 'pu12_19', 'pu12_19',
         operations=[('PU12_19docRequest', 'PU12_19docResponse')],
         classes={
        'PU12_19docRequest': 'dor_id: Integer; dist_id: Integer; ychastok: string50; km: int5; pk: int2; m: float3_2; opp: string30; n_putey: string15; znach_put: string20; date1: date; chto_ulogeno: string20; n_proleta: string20; sechenie: string40; kolvo: string20; poroda: string20; rod: string20, opt; date2: string20, opt',
        'PU12_19docResponse': 'code, description, docid',
         }),
    Port('pu12_20', 'pu12_20', 'pu12_20',
         operations=[('PU12_20docRequest', 'PU12_20docResponse')],
         classes={
        'PU12_20docRequest': 'dor_id: Integer; dist_id: Integer; ychastok: string50; km: int5; pk: int2; m: float3_2; opp: string30; n_putey: string15; znach_put: string20; date1: date; opisanie_neispr: string250',
        'PU12_20docResponse': 'code, description, docid',
         }),
    Port('pu12_21', 'pu12_21', 'pu12_21',
         operations=[('PU12_21docRequest', 'PU12_21docResponse')],
         classes={
        'PU12_21docRequest': 'dor_id: Integer; dist_id: Integer; ychastok: string50; km: int5; pk: int2; m: float3_2; opp: string65; n_putey: string15; znach_put: string20; table1: repeated table1',
        'table1': 'date1: date; opisanie_neispr: string254; date2: date',
        'PU12_21docResponse': 'code, description, docid',
         }),
    Port('pu12_22', 'pu12_22', 'pu12_22',
         operations=[('PU12_22docRequest', 'PU12_22docResponse')],
         classes={
        'PU12_22docRequest': 'dor_id: Integer; dist_id: Integer; ychastok: string50; km: int5; pk: int2; m: float3_2; opp: string65; n_putey: string15; znach_put: string20; date1: date; table1: repeated table1',
        'table1': 'sod: string254',
        'PU12_22docResponse': 'code, description, docid',
         }),
    Port('pu12a_1', 'pu12a_1', 'pu12a_1', hexbinary='hexbinary512',
         operations=[('PU12a_1docRequest', 'PU12a_1docResponse')],
         classes={
        'PU12a_1docRequest': 'vmk_dor_id: Integer; vmk_pred_id: Integer; uchastok: string50; km: int5; pk: int2; m: float3_2; opp: string30; n_putey: string15; znach: string20; shema_sooruzeniya: hex binary; Mas1: repeated Mas1',
        'Mas1': 'p1: string250',
        'PU12a_1docResponse': 'code, description, docid',
         }),
    Port('pu12a_12', 'pu12a_12', 'pu12a_12',
         operations=[('PU12a_12docRequest', 'PU12a_12docResponse')],
         classes={
        'PU12a_12docRequest': 'dor_id: Integer; dist_id: Integer; uchastok: string50; km: int5; pk: int2; m: float3_2; opp: string30; n_putey: string15; znach: string20; god: int4; dlina: float5_2; chislo_putey: int2; kol_nish: int4; kol_camer: int4; tip_portalov_start: string30; tip_portalov_end: string30; mat_portalov_start: string30; mat_portalov_end: string30; osveshenie: string50; ventilyciy: string50; signal: string50; table1: repeated table1; table2: repeated table2',
        'table1': 'nomer_y4astka: int4; tip_ystr: string50; raspoloj_ystr: string100; dlinna_ystr: float5_2',
        'table2': 'nomer_y4astka: int4; se4enije: string50; tip_otd: string50; tip_izol: string50; kol-vo_kolez: int5; dlinna_y4astka: float5_2',
        'PU12a_12docResponse': 'code, description, docid',
         }),
    Port('pu12a_14', 'pu12a_14', 'pu12a_14',
         operations=[('PU12a_14doc1Request', 'PU12a_14doc1Response'), ('PU12a_14doc2Request', 'PU12a_14doc2Response')],
         classes={
        'PU12a_14doc1Request': derived('PU12_3doc1Request'),
        'PU12a_14doc2Request': derived('PU12_3doc2Request'),
        'PU12a_14doc1Response': derived('PU12_3doc1Response'),
        'PU12a_14doc2Response': derived('PU12_3doc2Response'),
         }),
    Port('pu12a_15', 'pu12a_15', 'pu12a.15',
         operations=[('PU12a_15doc1Request', 'PU12a_15doc1Response'), ('PU12a_15doc2Request', 'PU12a_15doc2Response')],
         classes={
        'PU12a_15doc1Request': 'P_1_int2: integer2; P_2_int6: integer6; P_3_str50: string50; P_4_int5: integer5; P_5_int2: integer2; P_6_fl3_2: float3_2; P_7_str30: string30; P_8_str15: string15; P_9_str20: string20; P_10_date: date; Table1: repeated Table1',
        'Table1': 'P_11_str640: string640; P_11a_int4: integer4; P_12_date: date, opt',
        'PU12a_15doc2Request': 'docid: Int64; Table2: repeated Table2',
        'Table2': 'P_11a_int4: integer4; P_12_date: date',
        'PU12a_15doc1Response': derived('PU12_3doc1Response'),
        'PU12a_15doc2Response': derived('PU12_3doc2Response'),
         }),
    Port('pu12a_16', 'pu12a_16', 'pu12a16',
         operations=[('PU12a_16_2Request', 'PU12a_16_2Response'), ('PU12a_16Request', 'PU12a_16Response')],
         classes={
        'PU12a_16Request': 'P_1_int2: integer2; P_2_int6: integer6; P_3_str50: string50; P_4_int5: integer5; P_5_int2: integer2; P_6_fl3_2: float3_2; P_7_str30: string30; P_8_str15: string15; P_9_str20: string20; P_10_date: date; table1: repeated array1',
        'array1': 'P_11_str640: string640; P_11a_int4: integer4; P_12_date: date, opt',
        'PU12a_16_2Request': 'docid: Int64; table2: repeated array2',
        'array2': 'P_11a_int4: integer4; P_12_date: date',
        'PU12a_16Response': derived('PU12_3doc1Response'),
        'PU12a_16_2Response': derived('PU12_3doc2Response'),
         }),
    Port('pu12a_17', 'pu12a_17', 'pu12a.17',
         operations=[('PU12a_17doc2Request', 'PU12a_17doc2Response'), ('PU12a_17doc1Request', 'PU12a_17doc1Response')],
         classes={
        'PU12a_17doc1Request': 'P_1_int2: integer2; P_2_int6: integer6; P_3_str50: string50; P_4_int5: integer5; P_5_int2: integer2; P_6_fl3_2: float3_2; P_7_str30: string30; P_8_str15: string15; P_9_str20: string20; P_10_date: date; Table1: repeated Table1',
        'Table1': 'P_11_str640: string640; P_11a_int4: integer4; P_12_date: date, opt',
        'PU12a_17doc2Request': 'docid: Int64; Table2: repeated Table2',
        'Table2': 'P_11a_int4: integer4; P_12_date: date',
        'PU12a_17doc1Response': derived('PU12_3doc1Response'),
        'PU12a_17doc2Response': derived('PU12_3doc2Response'),
         }),
    Port('pu12a_21', 'pu12a_21', 'pu12a.21',
         operations=[('PU12a_21Request', 'PU12a_21Response')],
         classes={
        'PU12a_21Request': 'P_1_int2: integer2; P_2_int6: integer6; P_3_str50: string50; P_4_int5: integer5; P_5_int2: integer2; P_6_fl3_2: float3_2; P_7_str30: string30; P_8_str15: string15; P_9_str20: string20; Table1: repeated Table1',
        'Table1': 'P_10_date: date; P_11_str254: string254; P_12_date: date',
        'PU12a_21Response': 'code, description, docid',
         }),
    Port('pu12a_22', 'pu12a_22', 'pu12a.22',
         operations=[('PU12a_22Request', 'PU12a_22Response')],
         classes={
        'PU12a_22Request': 'P_1_int2: integer2; P_2_int6: integer6; P_3_str50: string50; P_4_int5: integer5; P_5_int2: integer2; P_6_fl3_2: float3_2; P_7_str30: string30; P_8_str15: string15; P_9_str20: string20; P_10_date: date; table1: repeated array1',
        'array1': 'P_11_str254: string254',
        'PU12a_22Response': 'code, description, docid',
         }),
    Port('pu13_7', 'pu13.7', 'pu13.7/',
         operations=[('PU13.7Request', 'PU13.7Response')],
         classes={
        'PU13.7Request': 'f1a_INT2: integer2; f2a_INT6: integer6; f3_S50: string50; f4_INT5: integer5; f5_INT2: integer2; f6_F32: float3_2; f7_S65: string65; f8_S15: string15; f9_S20: string20; f10_F52: float5_2; f11_F52: float5_2; f12_S60: string60; f13_S7: string7; f14_S25: string25; f15_z_S: WideString, opt; f16_z_F33: float3_3, opt; f17_z_F33: float3_3, opt; f18_z_F33: float3_3, opt; table: repeated array',
        'array': 'i19_S250: string250',
        'PU13.7Response': 'code, docid, description',
         }),
    Port('pu13_8', 'pu13_8', 'pu13_8',
         operations=[('PU13_8doc1Request', 'PU13_8doc1Response'), ('PU13_8doc2Request', 'PU13_8doc2Response')],
         classes={
        'PU13_8doc1Request': 'dor_id: Integer; dist_id: Integer; ychastok: string50; num_kart: string7; tip_soor: string25; km: int5; pk: int2; m: float3_2; opp: string65; n_putey: string15; znach_put: string20; date1: date; table1: repeated array1',
        'array1': 'P_11a: int4; opisanie_neispr: string640; date2: date, opt',
        'PU13_8doc2Request': 'docid: Int64; table2: repeated array2',
        'array2': 'P_11a: int4; date2: date, opt',
        'PU13_8doc1Response': 'code, description, docid',
        'PU13_8doc2Response': derived('PU12_3doc2Response'),
         }),
    Port('pu13_10', 'pu13_10', 'pu13_10',
         operations=[('PU13_10Stage3Request', 'PU13_10Stage3Response'), ('PU13_10Stage1Request', 'PU13_10Stage1Response')],
         classes={
        'PU13_10Stage1Request': 'f1_I2: integer2; f2_I6: integer6; f3_S50: string50; f4_I5: integer5; f5_I2: integer2; f6_F32: float3_2; f7_S65: string65; f8_S15: string15; f9_S20: string20; f10_D: date; f17_S7: string7; f18_S25: string25; table1: repeated array1',
        'array1': 'P_11_str640: string640; P_11a_int4: integer4; P_12_date: date, opt',
        'PU13_10Stage3Request': 'docid: Int64; table2: repeated array2',
        'array2': 'P_11a_int4: integer4; P_12_date: date',
        'PU13_10Stage1Response': derived('PU12_3doc1Response'),
        'PU13_10Stage3Response': derived('PU12_3doc2Response'),
         }),
    Port('pu13_18', 'pu13_18', 'pu13_18',
         operations=[('PU13_18docRequest', 'PU13_18docResponse')],
         classes={
        'PU13_18docRequest': 'dor_id: int2; dist_id: int6; uchastok: string50; km: int5; pk: int2; m: float3_2; opp: string65; n_putey: string15; znach_put: string20; date1: date; n_proleta: string30; name_okr: string250, opt; rod: string250; ves: string40; nom_kar: string7; tip_soor: string25',
        'PU13_18docResponse': 'code, description, docid',
         }),
    Port('pu13_19', 'pu13_19', 'pu13_19',
         operations=[('PU13_19docRequest', 'PU13_19docResponse')],
         classes={
        'PU13_19docRequest': 'dor_id: int2; dist_id: int6; uchastok: string50; km: int5; pk: int2; m: float3_2; opp: string65; n_putey: string15; znach_put: string20; date1: date; chto_ulozheno: string20; sechenie: string40; n_proleta: string30; kolvo: string20; poroda: string30; rod: string30, opt; god: string20, opt; nom_kar: string7; tip_soor: string25',
        'PU13_19docResponse': 'code, description, docid',
         }),
    Port('pu13_20', 'pu13_20', 'pu13_20',
         operations=[('PU13_20_1docRequest', 'PU13_20_1docResponse'), ('PU13_20_2docRequest', 'PU13_20_2docResponse')],
         classes={
        'PU13_20_1docRequest': 'p1aint2: int2; p2aint6: int6; p3str50: string50; p4int5: int5; p5int2: int2; p6flt32: float3_2; p7str65: string65; p8str15: string15; p9str20: string20; p10date: date; row: repeated table; p17str7: string7; p18str25: string25',
        'table': 'p11str640: string640; p11aint4: int4; p12date: date, opt',
        'PU13_20_2docRequest': 'DocId: Int64; row1: repeated table1',
        'table1': 'p11aint4: int4; p12date: date',
        'PU13_20_1docResponse': derived('PU12_3doc1Response'),
        'PU13_20_2docResponse': derived('PU12_3doc2Response'),
         }),
    Port('pu13_21', 'pu13_21', 'pu13_21',
         operations=[('PU13_21docRequest', 'PU13_21docResponse')],
         classes={
        'PU13_21docRequest': 'p1aint2: int2; p2aint6: int6; p3str50: string50; p4int5: int5; p5int2: int2; p6flt32: float3_2; p7str65: string65; p8str15: string15; p9str20: string20; row: repeated table; p15str7: string7; p16str25: string25',
        'table': 'p10date: date; p11str254: string254; p12date: date',
        'PU13_21docResponse': 'code, description, docid',
         }),
    Port('pu13_22', 'pu13_22', 'pu13_22',
         operations=[('PU13_22docRequest', 'PU13_22docResponse')],
         classes={
        'PU13_22docRequest': 'dor_id: Integer; dist_id: Integer; num_kart: string7; tip_soorujeniya: string25; ychastok: string50; km: int5; pk: int2; m: float3_2; opp: string65; n_putey: string15; znach_put: string20; date1: date; table1: repeated table1',
        'table1': 'sod: string254',
        'PU13_22docResponse': 'code, description, docid',
         }),
    Port('pu30', 'pu30', 'pu30/',
         operations=[('PU30Request', 'PU30Response'), ('PU30_1Request', 'PU30_1Response')],
         classes={
        'PU30Request': 'p1int2: int2; p2int6: int6; p3str50: string50; row: repeated table; p14int5: int5; p15int5: int5',
        'table': 'p4date: date; p5int5: int5; p6int2: int2; p7aint7: int7; p7str100: string100; row1: repeated table1',
        'table1': 'p8aint4: int4; p8str640: string640',
        'PU30_1Request': 'DocId: Int64; row2: repeated table2, opt',
        'table2': 'p7aint7: int7; row3: repeated table3',
        'table3': 'p8aint4: int4; p9date: date',
        'PU30Response': 'code, docid, description',
        'PU30_1Response': 'code, docid, description',
         }),
]


class _Unqualified(InterfaceDocuments):
    def __init__(self, interface):
        super().__init__(interface)
        self.wsdl11 = Wsdl11(interface, element_form_default="unqualified")


def _parse(fields):
    """[(name, type, repeated, optional)] of a field list in the service's notation."""
    if fields in ("code, description, docid", "code, docid, description"):
        types = {"code": "Integer", "description": "WideString", "docid": "Int64"}
        return [(n, types[n], False, False) for n in fields.split(", ")]
    out = []
    for part in fields.split(";"):
        name, _, rest = part.strip().partition(": ")
        optional = rest.endswith(", opt")
        if optional:
            rest = rest[:-len(", opt")]
        repeated = rest.startswith("repeated ")
        if repeated:
            rest = rest[len("repeated "):]
        out.append((name, rest, repeated, optional))
    return out


def _field_specs(port, name):
    spec = port.classes[name]
    while isinstance(spec, _derived):
        owner = next(p for p in PORTS if spec.base in p.classes)
        port, spec = owner, owner.classes[spec.base]
    return port, _parse(spec)


class _PortModels:
    """The spyne classes of one port, built on demand in its namespace."""

    def __init__(self, port, ns):
        self.port = port
        self.ns = ns
        self.simple = {}
        self.complex = {}
        self.kinds = {}  # class name -> [(name, kind, item class name)]

    def simple_type(self, type_name, hexbinary):
        if type_name not in self.simple:
            if type_name == "Integer":
                base = Integer32
            elif type_name == "Int64":
                base = Integer64
            elif type_name.startswith("int"):
                base = Integer32.customize(type_name=type_name)
            elif type_name.startswith("float"):
                base = Double.customize(type_name=type_name.replace("_", "."))
            elif type_name == "WideString":
                base = Unicode
            elif type_name.startswith("string") or type_name == "date":
                base = Unicode.customize(type_name=type_name)
            elif type_name == "hex binary":
                base = _binary.ByteArray(encoding="hex").customize(type_name=hexbinary)
            else:
                return None
            self.simple[type_name] = base
        return self.simple[type_name]

    def kind(self, type_name):
        if type_name in ("Integer", "Int64") or type_name.startswith("int"):
            return "int"
        if type_name.startswith("float"):
            return "float"
        if type_name == "hex binary":
            return "hex"
        return "text"

    def complex_type(self, source_port, name):
        if name in self.complex:
            return self.complex[name]
        owner, fields = _field_specs(source_port, name)
        members = []
        kinds = []
        for field, type_name, repeated, optional in fields:
            simple = self.simple_type(type_name, owner.hexbinary or self.port.hexbinary)
            if simple is None:
                item = self.complex_type(owner, type_name)
                members.append((field, item.customize(min_occurs=0, max_occurs="unbounded", nillable=False)))
                kinds.append((field, "list", type_name))
            else:
                members.append((field, simple.customize(min_occurs=0 if optional else 1, nillable=False)))
                kinds.append((field, self.kind(type_name), None))
        cls = type(name.replace(".", "_").replace("-", "_"), (ComplexModel,),
                   {"__namespace__": self.ns, "__type_name__": name, "_type_info": members})
        self.complex[name] = cls
        self.kinds[name] = kinds
        return cls

    def read(self, name, inst, element):
        """What the service read of inst (element is its XML, for the fields' presence)."""
        out = {}
        for field, kind, item in self.kinds[name]:
            children = [c for c in element if c.tag.split("}")[-1] == field]
            if not children:
                continue
            value = getattr(inst, field, None)
            if kind == "list":
                out[field] = [self.read(item, v, c) for v, c in zip(value or [], children)]
            elif kind == "int":
                out[field] = int(value) if value is not None else 0
            elif kind == "float":
                out[field] = float(value) if value is not None else 0.0
            elif kind == "hex":
                data = b"".join(value) if isinstance(value, (list, tuple)) else (value or b"")
                out[field] = data.hex().upper()
            else:
                out[field] = value if value is not None else ""
        return out


def _operation(peer, models, request, response):
    req_cls = models.complex_type(models.port, request)
    resp_cls = models.complex_type(models.port, response)

    def handle(ctx, req):
        peer.record_fields(ctx, {"class": request, "fields": models.read(request, req, ctx.in_body_doc)})
        answer = peer.answer(ctx)
        if "fault" in answer:
            raise Fault(faultcode=answer["fault"], faultstring=answer.get("text", ""))
        return resp_cls(**answer["fields"])

    handle.__name__ = "op_" + request.replace(".", "_")
    return rpc(req_cls, _body_style="bare", _returns=resp_cls, _in_message_name=request,
               _out_message_name=response)(handle)


def build(peer, args):
    ns_root = args[0] if args else "http://asqel:8888/WAS/QEL/"
    routes = {}
    for port in PORTS:
        models = _PortModels(port, ns_root + port.ns_suffix)
        methods = {}
        for request, response in port.operations:
            methods["op_" + request.replace(".", "_")] = _operation(peer, models, request, response)
        service = type("Service_" + port.name, (ServiceBase,), methods)
        app = Application([service], tns=models.ns, name=port.name, in_protocol=Soap11(validator="lxml"),
                          out_protocol=Soap11(), documents_container=_Unqualified)
        routes["/WAS/QEL/%s/services" % port.path] = WsgiApplication(app)
    return routes
