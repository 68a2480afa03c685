-- The pharmacy's record with the version of this database (2.3.95.107).
SET NAMES UTF8;

INSERT INTO COMPANY_DATA (ID, NAME, BULSTAT, VAT_ID, ADDRESS, RZOK_NO,
                          VER_MAJOR, VER_MINOR, VER_RELEASE, VER_BUILD)
  VALUES (1, 'Аптека "Здраве" ЕООД', '175123458', 'BG175123458',
          'гр. Пловдив, ул. "Иван Вазов" № 12', '1621', 2, 3, 95, 107);
COMMIT;
