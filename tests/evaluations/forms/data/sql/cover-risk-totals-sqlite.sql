SELECT DISTINCT VxVersRisiko.VxVersRisikoId as VxVersRisikoId,VxVersRisiko.VxVersRisikoBez as VxVersRisikoBez,VxVersRisiko.VxVersRisikoKatId as VxVersRisikoKatId,VxVersRisiko.VxVersRisikoEinheitStd as VxVersRisikoEinheitStd,VxVersRisiko.VxVersRisikoIntervallId as VxVersRisikoIntervallId,VxVersRisiko.VxVersRisikoBenutzer as VxVersRisikoBenutzer,VxPerson.VxPersonId as VxVersRisikoPersId,VxIntervall.VxIntervallBez as VxVersRiskoIntervallBez 
FROM VxVersRisiko VxVersRisiko LEFT OUTER JOIN VxIntervall VxIntervall ON  VxVersRisiko.VxVersRisikoIntervallId=VxIntervall.VxIntervallId INNER JOIN VxVersArtZuVersRisiko VxVersArtZuVersRisiko ON  VxVersRisiko.VxVersRisikoId=VxVersArtZuVersRisiko.VxVersArtZuVersRisikoRisikoId INNER JOIN 
(SELECT t1.VxPersVersId as VxPersVersId,t1.VxPersVersPersId as VxPersVersPersId,t1.VxPersVersArtId as VxPersVersArtId 
FROM VxPersVersicherung t1
WHERE t1.VxPersVersPersIdBerechtigt  IS NULL

UNION
SELECT t2.VxPersVersId as VxPersVersId,t2.VxPersVersPersIdBerechtigt as VxPersVersPersId,t2.VxPersVersArtId as VxPersVersArtId 
FROM VxPersVersicherung t2
WHERE t2.VxPersVersPersIdBerechtigt  IS NOT NULL
) VxPersVersicherung ON  VxVersArtZuVersRisiko.VxVersArtZuVersRisikoArtId=VxPersVersicherung.VxPersVersArtId INNER JOIN VxPersVersicherungRisiko VxPersVersicherungRisiko ON  VxPersVersicherung.VxPersVersId=VxPersVersicherungRisiko.VxPersVersRisikoPersVersId INNER JOIN VxPerson VxPerson ON  VxPersVersicherung.VxPersVersPersId=VxPerson.VxPersonId
WHERE VxPersVersicherung.VxPersVersId IN (0, 31, 32, 35)
ORDER BY VxPerson.VxPersonId, VxVersRisiko.VxVersRisikoBez COLLATE VxDeutsch