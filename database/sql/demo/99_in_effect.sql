-- The demo account book is in use: clerks may work in every module their group allows.
update tBookSetting set fTakeEffect = 1;
